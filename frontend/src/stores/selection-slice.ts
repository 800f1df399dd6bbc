import type { StateCreator } from "zustand";
import type { Movie, QueuedSeason } from "../lib/types";
import type { AppStore } from "./app-store";

/** What the user picked for copying, in the order picked. */
export type SelectionSlice = {
  queue: { movies: Movie[]; seasons: QueuedSeason[] };
  addMovie: (movie: Movie) => void;
  removeMovie: (id: number) => void;
  addSeason: (season: QueuedSeason) => void;
  removeSeason: (seriesId: number, seasonNumber: number) => void;
  clearQueue: () => void;
  isMovieSelected: (id: number) => boolean;
};

const isSameSeason = (season: QueuedSeason, seriesId: number, seasonNumber: number) =>
  season.seriesId === seriesId && season.seasonNumber === seasonNumber;

export const createSelectionSlice: StateCreator<AppStore, [], [], SelectionSlice> = (set, get) => ({
  queue: { movies: [], seasons: [] },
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
  clearQueue: () => set({ queue: { movies: [], seasons: [] } }),
  isMovieSelected: (id) => get().queue.movies.some((m) => m.id === id),
});
