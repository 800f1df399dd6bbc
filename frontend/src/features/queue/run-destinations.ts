import { create } from "zustand";
import { settingsStore } from "../../stores/settings-store";
import { runStore } from "./run-store";

/** The destination folders of the last run, as they were when it started. */
export const runDestinationsStore = create<{ folders: string[] }>(() => ({ folders: [] }));

/** Notes each run's destination folders as it starts, until the returned function is called. */
export function followRunDestinations(store = runStore): () => void {
  return store.subscribe(({ running, totals }, previous) => {
    if (!running || previous.running || !totals) return;
    const { movies_path, tv_path } = settingsStore.getState().config.storage;
    const ids = Object.keys(totals.sizes);
    const folders: string[] = [];
    if (ids.some((id) => id.startsWith("movie-"))) folders.push(movies_path);
    if (ids.some((id) => !id.startsWith("movie-"))) folders.push(tv_path);
    runDestinationsStore.setState({ folders });
  });
}
