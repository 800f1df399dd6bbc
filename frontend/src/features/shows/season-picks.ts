import { seasonEpisodesToCopy } from "../../lib/copy-items";
import { episodeKey } from "../../lib/episode-key";
import type { Episode, QueuedSeason, Series } from "../../lib/types";

// How a series' seasons go into the queue: whole (all their episodes, or
// the unwatched ones), or as picks of single episodes. A pick of every
// episode of a season is that season whole.

const byOrder = (a: Episode, b: Episode) => a.seasonNumber - b.seasonNumber || a.episodeNumber - b.episodeNumber;

/** A whole season as queued: its episodes with files, all or the unwatched ones. */
export const wholeSeason = (
  series: Series,
  seasonNumber: number,
  seasonEpisodes: readonly Episode[],
  unwatchedOnly: boolean,
): QueuedSeason => ({
  seriesId: series.id,
  seriesTitle: series.title,
  tvdbId: series.tvdbId,
  seasonNumber,
  unwatchedOnly,
  seasonEpisodeCount: seasonEpisodes.length,
  episodes: [...seasonEpisodes],
});

/** Some of a season's episodes; nothing when none are picked, the season whole when all are. */
export function pickedSeason(
  series: Series,
  seasonNumber: number,
  seasonEpisodes: readonly Episode[],
  picked: ReadonlySet<number>,
): QueuedSeason | undefined {
  const episodes = seasonEpisodes.filter((episode) => picked.has(episode.id));
  if (episodes.length === 0) return undefined;
  return { ...wholeSeason(series, seasonNumber, seasonEpisodes, false), episodes };
}

/**
 * The queued form of a season after one of its episodes is ticked or
 * unticked: what the season copies now, with that episode added or taken out.
 */
export function toggledEpisode(
  series: Series,
  seasonNumber: number,
  seasonEpisodes: readonly Episode[],
  queued: QueuedSeason | undefined,
  watchedEpisodes: ReadonlySet<string>,
  episode: Episode,
): QueuedSeason | undefined {
  const picked = new Set(queued ? seasonEpisodesToCopy(queued, watchedEpisodes).map((e) => e.id) : []);
  if (!picked.delete(episode.id)) picked.add(episode.id);
  return pickedSeason(series, seasonNumber, seasonEpisodes, picked);
}

/**
 * The first `count` episodes of the series, in season and episode order,
 * that Plex does not count as watched, specials and seasons not listed left
 * out; fewer when fewer are left. Queued per season, as picks.
 */
export function nextUnwatched(
  series: Series,
  episodes: readonly Episode[],
  watchedEpisodes: ReadonlySet<string>,
  count: number,
): QueuedSeason[] {
  const listed = new Set(series.seasons.map((season) => season.seasonNumber));
  const inOrder = episodes.filter((episode) => episode.seasonNumber > 0 && listed.has(episode.seasonNumber)).sort(byOrder);
  const chosen = inOrder
    .filter((episode) => !watchedEpisodes.has(episodeKey(series.tvdbId, episode.seasonNumber, episode.episodeNumber)))
    .slice(0, count);
  const seasonNumbers = [...new Set(chosen.map((episode) => episode.seasonNumber))];
  const ids = new Set(chosen.map((episode) => episode.id));
  return seasonNumbers.map((seasonNumber) =>
    pickedSeason(series, seasonNumber, inOrder.filter((episode) => episode.seasonNumber === seasonNumber), ids)!,
  );
}
