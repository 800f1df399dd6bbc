import { episodeKey } from "./episode-key";
import { seasonEpisodeCode } from "./format";
import { episodeItemId, movieItemId } from "./item-ids";
import { pathTail } from "./paths";
import type { CopyItem, Episode, Movie, QueuedSeason, QueueStartRequest, StorageConfig } from "./types";

// Copy items name the file on the server and where it goes. The relative path
// keeps the server's layout below the destination: movie folder and file for a
// movie, series folder, season folder and file for an episode.

const episodeLabel = (episode: Episode) => seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber);

export const movieItem = (movie: Movie, destDir: string): CopyItem => ({
  id: movieItemId(movie),
  label: movie.title,
  src_path: movie.filePath,
  dest_dir: destDir,
  relative_path: pathTail(movie.filePath, 2),
  movie_folder: movie.folderPath,
});

export const episodeItem = (episode: Episode, label: string, destDir: string): CopyItem => ({
  id: episodeItemId(episode),
  label,
  src_path: episode.filePath,
  dest_dir: destDir,
  relative_path: pathTail(episode.filePath, 3),
});

/** The episodes of a queued season that a run copies: all, or the unwatched ones. */
export function seasonEpisodesToCopy(season: QueuedSeason, watchedEpisodes: ReadonlySet<string>): Episode[] {
  if (!season.unwatchedOnly) return season.episodes;
  return season.episodes.filter(
    (episode) => !watchedEpisodes.has(episodeKey(season.tvdbId, episode.seasonNumber, episode.episodeNumber)),
  );
}

type Selection = { movies: readonly Movie[]; seasons: readonly QueuedSeason[] };

/** The body of a queue check or run for the whole selection, movies first. */
export function buildQueueRequest(
  selection: Selection,
  watchedEpisodes: ReadonlySet<string>,
  storage: StorageConfig,
): QueueStartRequest {
  const movieItems = selection.movies.map((movie) => movieItem(movie, storage.movies_path));
  const episodeItems = selection.seasons.flatMap((season) =>
    seasonEpisodesToCopy(season, watchedEpisodes).map((episode) =>
      episodeItem(episode, `${season.seriesTitle} ${episodeLabel(episode)}`, storage.tv_path),
    ),
  );
  return {
    items: [...movieItems, ...episodeItems],
    preserve_structure: storage.preserve_structure,
    skip_existing: storage.skip_existing,
    radarr_remote_prefix: storage.radarr_remote_prefix ?? "",
    radarr_local_prefix: storage.radarr_local_prefix ?? "",
    sonarr_remote_prefix: storage.sonarr_remote_prefix ?? "",
    sonarr_local_prefix: storage.sonarr_local_prefix ?? "",
    verify_copies: storage.verify_copies ?? false,
    copy_subtitles: storage.copy_subtitles ?? true,
  };
}

/** A check of which of a series' episodes already lie in the TV destination: their videos only. */
export function episodeCheckRequest(episodes: readonly Episode[], storage: StorageConfig): QueueStartRequest {
  return {
    items: episodes.map((episode) => episodeItem(episode, episodeLabel(episode), storage.tv_path)),
    preserve_structure: storage.preserve_structure ?? true,
    skip_existing: true,
    radarr_remote_prefix: "",
    radarr_local_prefix: "",
    sonarr_remote_prefix: storage.sonarr_remote_prefix ?? "",
    sonarr_local_prefix: storage.sonarr_local_prefix ?? "",
    copy_subtitles: false,
  };
}

/** Each selected file's size under its copy item id. */
export function itemSizes(selection: Selection): Record<string, number> {
  const sizes: Record<string, number> = {};
  for (const movie of selection.movies) sizes[movieItemId(movie)] = movie.fileSizeBytes;
  for (const season of selection.seasons)
    for (const episode of season.episodes) sizes[episodeItemId(episode)] = episode.fileSizeBytes;
  return sizes;
}

const sizeOf = (files: readonly { fileSizeBytes: number }[]) => files.reduce((sum, file) => sum + file.fileSizeBytes, 0);

/** The bytes of the episodes a run of the season copies. */
export const seasonSize = (season: QueuedSeason, watchedEpisodes: ReadonlySet<string>) =>
  sizeOf(seasonEpisodesToCopy(season, watchedEpisodes));

/** How many episodes the season has with files, never fewer than it holds. */
export const seasonEpisodeTotal = (season: QueuedSeason) => Math.max(season.seasonEpisodeCount, season.episodes.length);

/**
 * Whether a queued season holds all the episodes it had, and all of
 * `seasonEpisodes` (those loaded now); else it is a pick of them.
 */
export const isWholeSeason = (season: QueuedSeason, seasonEpisodes: readonly Episode[] = []) =>
  season.episodes.length >= Math.max(seasonEpisodes.length, season.seasonEpisodeCount);

/** Bytes of everything a run would copy or skip: watched episodes of unwatched-only seasons are not counted. */
export function queueSize(selection: Selection, watchedEpisodes: ReadonlySet<string>): number {
  return selection.seasons.reduce((sum, season) => sum + seasonSize(season, watchedEpisodes), sizeOf(selection.movies));
}
