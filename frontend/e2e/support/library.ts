import { readdir, stat } from "node:fs/promises";
import path from "node:path";
import { episodeKey } from "../../src/lib/episode-key";
import type { Episode, Movie, Series, WatchedRecord } from "../../src/lib/types";
import type { Backend } from "./backend.mjs";

export type { Episode, Movie, Series };

// What the sample servers report, read through the backend as the UI reads it.

export type Library = {
  movies: Movie[];
  shows: Series[];
  watchedMovies: ReadonlySet<number>;
  watchedEpisodes: ReadonlySet<string>;
  episodes: (seriesId: number) => Promise<Episode[]>;
};

export async function readLibrary(backend: Backend): Promise<Library> {
  const [movies, shows, watched] = await Promise.all([
    backend.api<Movie[]>("/movies"),
    backend.api<Series[]>("/shows"),
    backend.api<WatchedRecord>("/plex/watched"),
  ]);
  return {
    movies,
    shows,
    watchedMovies: new Set(watched.movies),
    watchedEpisodes: new Set(watched.episodes.map(([tvdb, season, episode]) => episodeKey(tvdb, season, episode))),
    episodes: (seriesId) => backend.api<Episode[]>(`/shows/${seriesId}/episodes`),
  };
}

// The sample servers put their files below /data/media; the library's files
// on this machine lie below the media folder with the same layout.
const SERVER_ROOT = "/data/media/";

/** Where this machine holds the file that a server names. */
export const localSource = (mediaDir: string, serverPath: string) =>
  path.join(mediaDir, serverPath.slice(SERVER_ROOT.length));

/** Where a copy lands with the folder layout kept: the last `parts` parts of the server's path below `destDir`. */
export const destinationOf = (destDir: string, serverPath: string, parts: number) =>
  path.join(destDir, ...serverPath.split("/").slice(-parts));

/** Whether anything is at `file`. */
export const exists = (file: string) => stat(file).then(() => true, () => false);

/** A movie's destination and an episode's. */
export const movieDestination = (destDir: string, movie: Movie) => destinationOf(destDir, movie.filePath, 2);
export const episodeDestination = (destDir: string, episode: Episode) => destinationOf(destDir, episode.filePath, 3);

const SUBTITLE_FILE = /\.(srt|ass|ssa|vtt|sub|idx|sup)$/i;

/**
 * The subtitle files that go with a video of the sample library on this
 * machine, relative to its folder and sorted: those beside it under its name
 * and, for a movie, those Radarr lists, which lie in its folder's "Subs".
 */
export async function subtitleFiles(videoPath: string): Promise<string[]> {
  const folder = path.dirname(videoPath);
  const stem = path.basename(videoPath).replace(/\.[^.]*$/, ".");
  const names = await readdir(folder, { recursive: true });
  return names
    .map((name) => name.split(path.sep).join("/"))
    .filter((name) => SUBTITLE_FILE.test(name) && (name.startsWith(stem) || name.startsWith("Subs/")))
    .sort();
}

export const isMovieWatched = (library: Library, movie: Movie) => library.watchedMovies.has(movie.tmdbId);

/** Whether no other movie has this title, so that a search for it finds one card. */
export const hasUniqueTitle = (library: Library, movie: Movie) =>
  library.movies.filter((other) => other.title === movie.title).length === 1;

export const isEpisodeWatched = (library: Library, tvdbId: number, episode: Episode) =>
  library.watchedEpisodes.has(episodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber));

/** A series with a season of which some but not all episodes were watched, and a second season of several episodes. */
export async function seriesWithWatchedSeason(library: Library) {
  for (const series of library.shows) {
    const episodes = await library.episodes(series.id);
    const inSeason = (n: number) => episodes.filter((e) => e.seasonNumber === n);
    const mixed = series.seasons.find((s) => {
      const watched = inSeason(s.seasonNumber).filter((e) => isEpisodeWatched(library, series.tvdbId, e)).length;
      return watched > 0 && watched < inSeason(s.seasonNumber).length;
    });
    const other = series.seasons.find((s) => s !== mixed && inSeason(s.seasonNumber).length > 1);
    if (mixed && other) return { series, episodes, mixed: mixed.seasonNumber, other: other.seasonNumber, inSeason };
  }
  throw new Error("the sample library has no series with a partly watched season");
}
