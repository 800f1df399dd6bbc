import type { StateCreator } from "zustand";
import { episodeKey } from "../lib/episode-key";
import { connectionFailureWords } from "../lib/server-failure";
import type { Movie, Series, WatchedRecord } from "../lib/types";
import type { AppStore } from "./app-store";

/** The libraries as last loaded and the watched history from Plex. */
export type LibrarySlice = {
  movies: Movie[];
  shows: Series[];
  watchedMovies: ReadonlySet<number>;
  watchedEpisodes: ReadonlySet<string>;
  /** Why the watched state could not be read, in words; null while it could. */
  watchedError: string | null;
  /** Whether a movie list has been loaded, even an empty one. */
  moviesLoaded: boolean;
  hideWatched: boolean;
  /** Whether the filter's starting state is settled: by the loaded setting, or by the user's own choice before it came. */
  hideWatchedSettled: boolean;
  setMovies: (movies: Movie[]) => void;
  setShows: (shows: Series[]) => void;
  /** The watched record as Plex gave it; its error, if any, in words. */
  setWatched: (watched: WatchedRecord) => void;
  /** The watched state could not be asked for at all; the sets stay as they were. */
  watchedUnavailable: (reason: string) => void;
  /** The user's choice; it stands over the setting, even when made before the settings arrive. */
  setHideWatched: (hideWatched: boolean) => void;
  /** The stored "Hide watched by default": the filter's starting state, unless that is settled already. */
  hideWatchedDefaultLoaded: (hideWatched: boolean) => void;
  isMovieWatched: (tmdbId: number) => boolean;
};

export const createLibrarySlice: StateCreator<AppStore, [], [], LibrarySlice> = (set, get) => ({
  movies: [],
  shows: [],
  watchedMovies: new Set(),
  watchedEpisodes: new Set(),
  watchedError: null,
  moviesLoaded: false,
  hideWatched: true,
  hideWatchedSettled: false,
  setMovies: (movies) => set({ movies, moviesLoaded: true }),
  setShows: (shows) => set({ shows }),
  setWatched: ({ movies, episodes, error }) =>
    set({
      watchedMovies: new Set(movies),
      watchedEpisodes: new Set(episodes.map(([tvdbId, season, episode]) => episodeKey(tvdbId, season, episode))),
      watchedError: error ? connectionFailureWords("Plex", error).words : null,
    }),
  watchedUnavailable: (reason) => set({ watchedError: reason }),
  setHideWatched: (hideWatched) => set({ hideWatched, hideWatchedSettled: true }),
  hideWatchedDefaultLoaded: (hideWatched) => {
    if (!get().hideWatchedSettled) set({ hideWatched, hideWatchedSettled: true });
  },
  isMovieWatched: (tmdbId) => get().watchedMovies.has(tmdbId),
});
