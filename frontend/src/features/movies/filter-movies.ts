import { compareCodeUnits, compareLocale } from "../../lib/compare";
import { foldForSearch, foldedTitle } from "../../lib/search-text";
import type { Movie } from "../../lib/types";

export type MovieSortKey = "title" | "year" | "size";

export const MOVIE_SORT_OPTIONS = [
  { value: "title", label: "A–Z" },
  { value: "year", label: "Newest first" },
  { value: "size", label: "Largest first" },
] as const;

/** Every genre of the library once, in code-unit order. */
export function genreList(movies: readonly Movie[]): string[] {
  const genres = new Set<string>();
  for (const movie of movies) for (const genre of movie.genres ?? []) genres.add(genre);
  return [...genres].sort(compareCodeUnits);
}

const movieOrder: Record<MovieSortKey, (a: Movie, b: Movie) => number> = {
  title: (a, b) => compareLocale(a.title, b.title),
  year: (a, b) => (b.year ?? 0) - (a.year ?? 0),
  size: (a, b) => b.fileSizeBytes - a.fileSizeBytes,
};

/** A stable sort: movies with equal keys keep the backend's order. */
export function sortMovies(movies: readonly Movie[], key: string): Movie[] {
  return [...movies].sort(movieOrder[key as MovieSortKey] ?? movieOrder.title);
}

export type MovieFilter = {
  hideWatched: boolean;
  watchedMovies: ReadonlySet<number>;
  search: string;
  genre: string;
  tag: string;
};

/** Keeps the order it is given, so filtering a sorted list equals sorting the filtered one. */
export function filterMovies(movies: readonly Movie[], filter: MovieFilter): Movie[] {
  const search = foldForSearch(filter.search);
  const tag = filter.tag ? Number(filter.tag) : undefined;
  return movies.filter(
    (movie) =>
      !(filter.hideWatched && filter.watchedMovies.has(movie.tmdbId)) &&
      (!search || foldedTitle(movie).includes(search)) &&
      (!filter.genre || (movie.genres ?? []).includes(filter.genre)) &&
      (tag === undefined || (movie.tags ?? []).includes(tag)),
  );
}
