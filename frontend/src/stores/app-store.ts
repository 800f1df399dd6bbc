import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { createLibrarySlice, type LibrarySlice } from "./library-slice";
import { createSelectionSlice, type SelectionSlice } from "./selection-slice";

/** The application-wide store: loaded libraries, watched sets and the selection. Memory only. */
export type AppStore = LibrarySlice & SelectionSlice;

/** A fresh store; the application uses one, tests make their own. */
export const createAppStore = () =>
  createStore<AppStore>()((...args) => ({
    ...createLibrarySlice(...args),
    ...createSelectionSlice(...args),
  }));

export const appStore = createAppStore();

export function useAppStore<T>(selector: (state: AppStore) => T): T {
  return useStore(appStore, selector);
}
