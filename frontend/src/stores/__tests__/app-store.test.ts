import { describe, expect, it } from "vitest";
import type { Movie, QueuedSeason } from "../../lib/types";
import { createAppStore } from "../app-store";

const movie = (id: number, title = `Film ${id}`) => ({ id, title, tmdbId: 100 + id }) as Movie;
const season = (seriesId: number, seasonNumber: number, unwatchedOnly = true) =>
  ({ seriesId, seasonNumber, unwatchedOnly, seriesTitle: "S", tvdbId: 1, seasonEpisodeCount: 0, episodes: [] }) as QueuedSeason;

describe("app store", () => {
  it("keeps the selection and the watched history when the libraries load again", () => {
    const store = createAppStore();
    const { setMovies, setShows, setWatched, addMovie, addSeason } = store.getState();
    setMovies([movie(1), movie(2)]);
    addMovie(movie(2));
    addSeason(season(1, 1));
    setWatched({ movies: [102], episodes: [[1, 1, 1]] });
    setMovies([movie(3)]);
    setShows([]);
    const { queue, isMovieWatched, watchedEpisodes } = store.getState();
    expect(queue.movies.map((m) => m.id)).toEqual([2]);
    expect(queue.seasons).toHaveLength(1);
    expect(isMovieWatched(102)).toBe(true);
    expect([...watchedEpisodes]).toEqual(["1-1-1"]);
  });

  it("starts the watched filter as the setting says, unless the user chose first", () => {
    const loaded = createAppStore();
    loaded.getState().hideWatchedDefaultLoaded(false);
    expect(loaded.getState().hideWatched).toBe(false);
    // Applied once: a later call (the screen opening again) does not undo the user's choice.
    loaded.getState().setHideWatched(true);
    loaded.getState().hideWatchedDefaultLoaded(false);
    expect(loaded.getState().hideWatched).toBe(true);

    const chosen = createAppStore();
    chosen.getState().setHideWatched(true);
    chosen.getState().hideWatchedDefaultLoaded(false);
    expect(chosen.getState().hideWatched).toBe(true);
  });

  it("replaces both watched sets, turning episode triples into keys", () => {
    const store = createAppStore();
    store.getState().setWatched({ movies: [603, 604], episodes: [[81189, 1, 1]] });
    store.getState().setWatched({ movies: [603], episodes: [[81189, 10, 2], [5, 0, 12]] });
    const { watchedMovies, watchedEpisodes, isMovieWatched } = store.getState();
    expect([...watchedMovies]).toEqual([603]);
    expect([...watchedEpisodes]).toEqual(["81189-10-2", "5-0-12"]);
    expect([isMovieWatched(603), isMovieWatched(604)]).toEqual([true, false]);
  });

  it("re-adding a movie moves it to the end with the new record", () => {
    const store = createAppStore();
    const { addMovie } = store.getState();
    addMovie(movie(1));
    addMovie(movie(2));
    addMovie(movie(1, "Renamed"));
    expect(store.getState().queue.movies.map((m) => [m.id, m.title])).toEqual([
      [2, "Film 2"],
      [1, "Renamed"],
    ]);
    store.getState().removeMovie(2);
    expect(store.getState().isMovieSelected(2)).toBe(false);
    expect(store.getState().isMovieSelected(1)).toBe(true);
  });

  it("keys seasons by series and season number", () => {
    const store = createAppStore();
    const { addSeason, removeSeason } = store.getState();
    addSeason(season(1, 1));
    addSeason(season(1, 2));
    addSeason(season(2, 1));
    addSeason(season(1, 1, false));
    removeSeason(2, 1);
    expect(store.getState().queue.seasons.map((s) => [s.seriesId, s.seasonNumber, s.unwatchedOnly])).toEqual([
      [1, 2, true],
      [1, 1, false],
    ]);
  });

  it("clears both queue lists and leaves the libraries", () => {
    const store = createAppStore();
    const { setMovies, addMovie, addSeason, clearQueue } = store.getState();
    setMovies([movie(1)]);
    addMovie(movie(1));
    addSeason(season(1, 1));
    clearQueue();
    expect(store.getState().queue).toEqual({ movies: [], seasons: [] });
    expect(store.getState().movies).toHaveLength(1);
  });
});
