import type { StateCreator } from "zustand";
import type { Movie, QueuedSeason, SavedQueue } from "../lib/types";
import type { AppStore } from "./app-store";

/** What the user picked for copying, in the order picked, and what they should hear about it. */
export type SelectionSlice = {
  queue: SavedQueue;
  /** Said of the queue once, until dismissed: a saved queue that could not be used, items dropped from it. */
  queueNotices: readonly string[];
  addMovie: (movie: Movie) => void;
  removeMovie: (id: number) => void;
  addSeason: (season: QueuedSeason) => void;
  removeSeason: (seriesId: number, seasonNumber: number) => void;
  /** Takes every queued season of the series out, then appends `seasons`. */
  replaceSeriesSeasons: (seriesId: number, seasons: readonly QueuedSeason[]) => void;
  clearQueue: () => void;
  /** The queue as it was saved, or as it is once checked against the libraries. */
  queueRestored: (queue: SavedQueue) => void;
  queueNoticeRaised: (notice: string) => void;
  queueNoticesDismissed: () => void;
  isMovieSelected: (id: number) => boolean;
};

const isSameSeason = (season: QueuedSeason, seriesId: number, seasonNumber: number) =>
  season.seriesId === seriesId && season.seasonNumber === seasonNumber;

export const createSelectionSlice: StateCreator<AppStore, [], [], SelectionSlice> = (set, get) => ({
  queue: { movies: [], seasons: [] },
  queueNotices: [],
  addMovie: (movie) =>
    set(({ queue }) => ({ queue: { ...queue, movies: [...queue.movies.filter((m) => m.id !== movie.id), movie] } })),
  removeMovie: (id) => set(({ queue }) => ({ queue: { ...queue, movies: queue.movies.filter((m) => m.id !== id) } })),
  addSeason: (season) =>
    set(({ queue }) => ({
      queue: {
        ...queue,
        seasons: [...queue.seasons.filter((s) => !isSameSeason(s, season.seriesId, season.seasonNumber)), season],
      },
    })),
  removeSeason: (seriesId, seasonNumber) =>
    set(({ queue }) => ({
      queue: { ...queue, seasons: queue.seasons.filter((s) => !isSameSeason(s, seriesId, seasonNumber)) },
    })),
  replaceSeriesSeasons: (seriesId, seasons) =>
    set(({ queue }) => ({
      queue: { ...queue, seasons: [...queue.seasons.filter((s) => s.seriesId !== seriesId), ...seasons] },
    })),
  clearQueue: () => set({ queue: { movies: [], seasons: [] } }),
  queueRestored: (queue) => set({ queue }),
  queueNoticeRaised: (notice) => set(({ queueNotices }) => ({ queueNotices: [...queueNotices, notice] })),
  queueNoticesDismissed: () => set({ queueNotices: [] }),
  isMovieSelected: (id) => get().queue.movies.some((m) => m.id === id),
});
