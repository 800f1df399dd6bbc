import { useEffect } from "react";
import { appStore } from "../../stores/app-store";
import { settingsStore, useSettings } from "../../stores/settings-store";

/**
 * Starts the watched filter as "Hide watched by default" says once the
 * settings are read, which may be after the screen opened. The store applies
 * it once, and not over a choice the user already made.
 */
export function useHideWatchedDefault() {
  const loaded = useSettings((s) => s.loaded);
  useEffect(() => {
    if (loaded) appStore.getState().hideWatchedDefaultLoaded(settingsStore.getState().config.storage.hide_watched_default);
  }, [loaded]);
}
