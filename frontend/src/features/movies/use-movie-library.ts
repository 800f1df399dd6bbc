import { getMovieTags, getMovies, getWatched } from "../../lib/api";
import { appStore, useAppStore } from "../../stores/app-store";
import { useLibraryLoad } from "../../hooks/use-library-load";

/** The only place that fills the watched sets: with every load of the movie list. Both or neither are stored. */
async function fetchMoviesAndWatched(refresh: boolean) {
  const [movies, watched] = await Promise.all([getMovies(refresh), getWatched()]);
  const { setMovies, setWatched } = appStore.getState();
  setMovies(movies);
  setWatched(watched);
}

export function useMovieLibrary() {
  const isEmpty = useAppStore((s) => s.movies.length === 0);
  return useLibraryLoad({ isEmpty, fetchIntoStore: fetchMoviesAndWatched, fetchTags: getMovieTags });
}
