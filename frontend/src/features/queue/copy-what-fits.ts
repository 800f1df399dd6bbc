import type { CopyItem } from "../../lib/types";
import type { DestinationSpace } from "./usable-space";

/**
 * Room kept aside for each file besides its bytes: a file takes whole
 * allocation units (128 KiB on a large exFAT drive), and new folders some
 * more, so a drive filled to the last byte would refuse the last file.
 */
export const ROOM_PER_FILE = 1024 * 1024;

export type Fit = { fitting: CopyItem[]; left: CopyItem[] };

/**
 * The items that fit, in queue order, each into the usable space that its
 * destination's drive still has after the items before it; an item that
 * does not fit is left out and later, smaller ones may still fit. An item
 * whose destination has no figures fits: nothing is known against it.
 */
export function fitToSpace(
  items: readonly CopyItem[],
  neededBytes: Readonly<Record<string, number>>,
  destinations: readonly DestinationSpace[],
): Fit {
  const room = new Map<string, number>();
  for (const { drive, usable } of destinations) if (usable !== undefined) room.set(drive, usable);
  const fit: Fit = { fitting: [], left: [] };
  for (const item of items) {
    const drive = destinations.find((destination) => destination.dir === item.dest_dir)?.drive;
    const left = drive === undefined ? undefined : room.get(drive);
    const needed = neededBytes[item.id] ?? 0;
    const takes = needed > 0 ? needed + ROOM_PER_FILE : 0;
    if (left === undefined || takes <= left) {
      fit.fitting.push(item);
      if (left !== undefined) room.set(drive!, left - takes);
    } else {
      fit.left.push(item);
    }
  }
  return fit;
}
