import { useCallback, useEffect, useState } from "react";
import { getShowTags, getShows } from "../../lib/api";
import { errorText } from "../../lib/errors";
import type { Tag } from "../../lib/types";
import { appStore, useAppStore } from "../../stores/app-store";

/**
 * Loads the series list into the store when the screen opens on an empty
 * store, whenever the stored list empties, and on refresh.
 */
export function useShowLibrary() {
  const isEmpty = useAppStore((s) => s.shows.length === 0);
  const [loading, setLoading] = useState(isEmpty);
  const [error, setError] = useState<string | null>(null);
  const [tags, setTags] = useState<Tag[]>([]);

  const load = useCallback(async (refresh: boolean) => {
    setLoading(true);
    setError(null);
    try {
      appStore.getState().setShows(await getShows(refresh));
    } catch (failure) {
      setError(errorText(failure));
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    if (isEmpty) void load(false);
  }, [isEmpty, load]);

  useEffect(() => {
    getShowTags().then(setTags, () => {});
  }, []);

  const refresh = useCallback(() => void load(true), [load]);
  return { loading, error, tags, refresh };
}
