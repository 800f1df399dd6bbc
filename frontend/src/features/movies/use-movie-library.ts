import { useCallback, useEffect, useState } from "react";
import { getMovieTags, getMovies, getWatched } from "../../lib/api";
import { errorText } from "../../lib/errors";
import type { Tag } from "../../lib/types";
import { appStore, useAppStore } from "../../stores/app-store";

/**
 * Loads the movie list together with the watched history into the store: when
 * the screen opens on an empty store, whenever the stored list empties, and on
 * refresh. A failure of either request leaves the store as it was.
 */
export function useMovieLibrary() {
  const isEmpty = useAppStore((s) => s.movies.length === 0);
  const [loading, setLoading] = useState(isEmpty);
  const [error, setError] = useState<string | null>(null);
  const [tags, setTags] = useState<Tag[]>([]);

  const load = useCallback(async (refresh: boolean) => {
    setLoading(true);
    setError(null);
    try {
      const [movies, watched] = await Promise.all([getMovies(refresh), getWatched()]);
      const { setMovies, setWatched } = appStore.getState();
      setMovies(movies);
      setWatched(watched);
    } catch (failure) {
      setError(errorText(failure));
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    if (isEmpty) void load(false);
  }, [isEmpty, load]);

  useEffect(() => {
    getMovieTags().then(setTags, () => {});
  }, []);

  const refresh = useCallback(() => void load(true), [load]);
  return { loading, error, tags, refresh };
}
