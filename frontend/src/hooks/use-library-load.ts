import { useCallback, useEffect, useState } from "react";
import type { Tag } from "../lib/types";

type LibraryLoad = {
  /** True while the store holds no list; the load runs on opening and whenever this turns true. */
  isEmpty: boolean;
  /** Fetches the list (fresh from the server when refresh is set) into the store. Must keep its identity. */
  fetchIntoStore: (refresh: boolean) => Promise<void>;
  /** Fetches the screen's tag list, once when the screen opens. Must keep its identity. */
  fetchTags: () => Promise<Tag[]>;
};

/**
 * The loading rules shared by the library screens: a load replaces the screen
 * with a loading line, then with what failed (the store keeps what it had);
 * a failed tag request leaves the tag list empty.
 */
export function useLibraryLoad({ isEmpty, fetchIntoStore, fetchTags }: LibraryLoad) {
  const [loading, setLoading] = useState(isEmpty);
  const [failure, setFailure] = useState<unknown>(null);
  const [tags, setTags] = useState<Tag[]>([]);

  const load = useCallback(
    async (refresh: boolean) => {
      setLoading(true);
      setFailure(null);
      try {
        await fetchIntoStore(refresh);
      } catch (error) {
        setFailure(error ?? "failed");
      }
      setLoading(false);
    },
    [fetchIntoStore],
  );

  useEffect(() => {
    if (isEmpty) void load(false);
  }, [isEmpty, load]);

  useEffect(() => {
    fetchTags().then(setTags, () => {});
  }, [fetchTags]);

  const refresh = useCallback(() => void load(true), [load]);
  return { loading, failure, tags, refresh };
}
