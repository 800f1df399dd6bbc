import { useEffect } from "react";
import { create } from "zustand";
import { getVolumes } from "../lib/api";
import type { Volume } from "../lib/types";

/** How often the drives are listed again while someone looks: a drive plugged in shows within this. */
export const VOLUMES_POLL_MS = 3000;

const volumesStore = create<{ volumes: Volume[] }>(() => ({ volumes: [] }));
let watchers = 0;
let timer: ReturnType<typeof setInterval> | undefined;

const refresh = () =>
  getVolumes().then(
    (volumes) => volumesStore.setState({ volumes }),
    () => {},
  );

/**
 * The drives this machine can copy to, listed at once and every few seconds
 * while any view uses them (one listing for all of them). A failed listing
 * keeps the last.
 */
export function useVolumes(): Volume[] {
  useEffect(() => {
    if (watchers++ === 0) {
      void refresh();
      timer = setInterval(() => void refresh(), VOLUMES_POLL_MS);
    }
    return () => {
      if (--watchers === 0) clearInterval(timer);
    };
  }, []);
  return volumesStore((s) => s.volumes);
}
