import { episodeItemId } from "./item-ids";
import type { Episode } from "./types";

/** How many of some episodes the last queue check found at their destination. */
export type DiskState = "all" | "some" | "none";

export function diskState(episodes: readonly Episode[], marks: Readonly<Record<string, boolean>>): DiskState {
  const onDisk = episodes.filter((episode) => marks[episodeItemId(episode)]).length;
  if (onDisk === 0) return "none";
  return onDisk === episodes.length ? "all" : "some";
}
