import { getMovieTags, getMovies, getWatched } from "../../lib/api";
import { loadFailureWords } from "../../lib/server-failure";
import { appStore, useAppStore } from "../../stores/app-store";
import { useLibraryLoad } from "../../hooks/use-library-load";

/**
 * The only place that fills the watched sets: with every load of the movie
 * list, asked for at the same time. Each is stored on its own: a watched
 * state that cannot be had does not hold back the list (the screens say
 * why), nor a list that cannot be had the watched state.
 */
async function fetchMoviesAndWatched(refresh: boolean) {
  const [movies, watched] = await Promise.allSettled([getMovies(refresh), getWatched()]);
  const { setMovies, setWatched, watchedUnavailable } = appStore.getState();
  if (watched.status === "fulfilled") setWatched(watched.value);
  else watchedUnavailable(loadFailureWords("Plex", watched.reason).words);
  if (movies.status === "rejected") throw movies.reason;
  setMovies(movies.value);
}

export function useMovieLibrary() {
  const isEmpty = useAppStore((s) => s.movies.length === 0);
  return useLibraryLoad({ isEmpty, fetchIntoStore: fetchMoviesAndWatched, fetchTags: getMovieTags });
}
