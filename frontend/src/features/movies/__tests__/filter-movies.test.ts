import { describe, expect, it } from "vitest";
import type { Movie } from "../../../lib/types";
import { filterMovies, genreList, sortMovies, type MovieFilter } from "../filter-movies";

const movie = (id: number, title: string, extra: Partial<Movie> = {}) =>
  ({ id, title, year: 2000, tmdbId: id, fileSizeBytes: 0, ...extra }) as Movie;

const library = [
  movie(1, "Banana Split", { year: 1990, fileSizeBytes: 5, genres: ["Drama", "action"], tags: [2] }),
  movie(2, "ANNIE", { year: 2005, fileSizeBytes: 9, genres: ["Action"] }),
  movie(3, "apple", { year: 1990, fileSizeBytes: 9 }),
  movie(4, " Leading Space", { year: 2005, fileSizeBytes: 5, tags: [1, 2] }),
  movie(5, "Café Amélie", { year: 1980, fileSizeBytes: 1 }),
];

const noFilter: MovieFilter = { hideWatched: false, watchedMovies: new Set(), search: "", genre: "", tag: "" };
const ids = (movies: Movie[]) => movies.map((m) => m.id);

describe("movie filters", () => {
  it("lists every genre once in code-unit order", () => {
    expect(genreList(library)).toEqual(["Action", "Drama", "action"]);
  });

  it.each<[Partial<MovieFilter>, number[]]>([
    [{}, [1, 2, 3, 4, 5]],
    [{ search: "AN" }, [1, 2]],
    [{ search: " l" }, [4]],
    [{ search: "split " }, []],
    [{ search: "cafe" }, [5]],
    [{ search: "AMELIE" }, [5]],
    [{ search: "amélie" }, [5]],
    [{ genre: "Action" }, [2]],
    [{ genre: "action" }, [1]],
    [{ tag: "2" }, [1, 4]],
    [{ hideWatched: true, watchedMovies: new Set([2, 3]) }, [1, 4, 5]],
    [{ hideWatched: false, watchedMovies: new Set([2, 3]) }, [1, 2, 3, 4, 5]],
  ])("%j keeps %j", (filter, expected) => {
    expect(ids(filterMovies(library, { ...noFilter, ...filter }))).toEqual(expected);
  });

  it.each([
    ["title", [4, 2, 3, 1, 5]],
    ["year", [2, 4, 1, 3, 5]],
    ["size", [2, 3, 1, 4, 5]],
    ["unknown", [4, 2, 3, 1, 5]],
  ])("sorts by %s, equal keys in the backend's order", (key, expected) => {
    expect(ids(sortMovies(library, key))).toEqual(expected);
  });
});
