import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { getSettings, saveSettings } from "../lib/api";
import { DEFAULT_SETTINGS, mergeSettings } from "../lib/settings";
import type { AppConfig } from "../lib/types";

export type SettingsSection = "connections" | "storage";
export type SaveStatus = "none" | "saved" | "failed";

const SAVED_SHOWN_MS = 3000;

/**
 * The frame's one settings record, edited in place by the Settings screen and
 * read by every screen (unsaved edits included), with the Settings tab's state
 * that outlives the tab: the chosen section and the save row.
 */
export type SettingsStore = {
  config: AppConfig;
  loaded: boolean;
  section: SettingsSection;
  saving: boolean;
  saveStatus: SaveStatus;
  loadSettings: () => Promise<void>;
  editSetting: <S extends keyof AppConfig, K extends keyof AppConfig[S]>(
    section: S,
    key: K,
    value: AppConfig[S][K],
  ) => void;
  chooseSection: (section: SettingsSection) => void;
  saveSettings: () => Promise<void>;
};

export const createSettingsStore = () => {
  let clearSaved: ReturnType<typeof setTimeout> | undefined;
  return createStore<SettingsStore>()((set, get) => ({
    config: DEFAULT_SETTINGS,
    loaded: false,
    section: "connections",
    saving: false,
    saveStatus: "none",
    loadSettings: async () => {
      try {
        set({ config: mergeSettings(await getSettings()) });
      } catch {
        // The defaults stay; the setup banner tells the user what is missing.
      }
      set({ loaded: true });
    },
    editSetting: (section, key, value) =>
      set(({ config }) => ({ config: { ...config, [section]: { ...config[section], [key]: value } } })),
    chooseSection: (section) => set({ section }),
    saveSettings: async () => {
      clearTimeout(clearSaved);
      set({ saving: true, saveStatus: "none" });
      try {
        await saveSettings(get().config);
        set({ saveStatus: "saved" });
        clearSaved = setTimeout(() => set({ saveStatus: "none" }), SAVED_SHOWN_MS);
      } catch (error) {
        set({ saveStatus: "failed" });
        console.error("Save failed:", error);
      }
      set({ saving: false });
    },
  }));
};

export const settingsStore = createSettingsStore();

export function useSettings<T>(selector: (state: SettingsStore) => T): T {
  return useStore(settingsStore, selector);
}
