import type { DiskInfo } from "../../lib/types";

/** The system drive keeps 40 GB free for the system. */
export const SYSTEM_DRIVE_RESERVE = 40e9;

export const isSystemDrive = (path: string) => path.replaceAll("\\", "/").toLowerCase().startsWith("c:/");

/** Free bytes a copy may use, or undefined without figures. Negative when the reserve is not there. */
export function usableSpace(path: string, figures: DiskInfo | undefined): number | undefined {
  if (!figures) return undefined;
  return figures.freeBytes - (isSystemDrive(path) ? SYSTEM_DRIVE_RESERVE : 0);
}

/** The smallest known usable space of the destinations, undefined when none is known. */
export function smallestUsable(spaces: readonly (number | undefined)[]): number | undefined {
  const known = spaces.filter((space): space is number => space !== undefined);
  return known.length > 0 ? Math.min(...known) : undefined;
}

/** A destination folder, the space a copy may use there, and which drive holds it. */
export type DestinationSpace = { dir: string; usable: number | undefined; drive: string };

/**
 * Both destinations on one drive share its space. The backend names no drive,
 * so two folders whose drives report the same size and the same free space
 * count as one.
 */
export const destinationSpace = (dir: string, figures: DiskInfo | undefined): DestinationSpace => ({
  dir,
  usable: usableSpace(dir, figures),
  drive: figures ? `${figures.totalBytes}/${figures.freeBytes}` : dir,
});
