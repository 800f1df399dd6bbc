import { getShowTags, getShows } from "../../lib/api";
import { appStore, useAppStore } from "../../stores/app-store";
import { useLibraryLoad } from "../../hooks/use-library-load";

async function fetchShows(refresh: boolean) {
  appStore.getState().setShows(await getShows(refresh));
}

export function useShowLibrary() {
  const isEmpty = useAppStore((s) => s.shows.length === 0);
  return useLibraryLoad({ isEmpty, fetchIntoStore: fetchShows, fetchTags: getShowTags });
}
