import type { StateCreator } from "zustand";
import type { AppStore } from "./app-store";

/**
 * What lies in the destination folders changes with each download run. Views
 * of it (on-disk marks, free space, folder listings) read it again whenever
 * the revision moves.
 */
export type DestinationsSlice = {
  destinationsRevision: number;
  destinationsChanged: () => void;
};

export const createDestinationsSlice: StateCreator<AppStore, [], [], DestinationsSlice> = (set) => ({
  destinationsRevision: 0,
  destinationsChanged: () => set(({ destinationsRevision }) => ({ destinationsRevision: destinationsRevision + 1 })),
});
