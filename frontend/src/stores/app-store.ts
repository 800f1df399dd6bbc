import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { createDestinationsSlice, type DestinationsSlice } from "./destinations-slice";
import { createLibrarySlice, type LibrarySlice } from "./library-slice";
import { createSelectionSlice, type SelectionSlice } from "./selection-slice";

/** The application-wide store: loaded libraries, watched sets, the selection and the destinations' revision. Memory only. */
export type AppStore = LibrarySlice & SelectionSlice & DestinationsSlice;

/** A fresh store; the application uses one, tests make their own. */
export const createAppStore = () =>
  createStore<AppStore>()((...args) => ({
    ...createLibrarySlice(...args),
    ...createSelectionSlice(...args),
    ...createDestinationsSlice(...args),
  }));

export const appStore = createAppStore();

export function useAppStore<T>(selector: (state: AppStore) => T): T {
  return useStore(appStore, selector);
}
