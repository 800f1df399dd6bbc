import { episodeItemId } from "../../lib/item-ids";
import type { QueuedSeason, SubtitleFigures } from "../../lib/types";

/** Subtitle files of the season's episodes, as the last check found them for the episodes a run copies. */
export const seasonSubtitleCount = (
  season: QueuedSeason,
  subtitles: Readonly<Record<string, SubtitleFigures>>,
): number => season.episodes.reduce((sum, episode) => sum + (subtitles[episodeItemId(episode)]?.count ?? 0), 0);
