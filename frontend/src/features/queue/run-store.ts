import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { checkQueue, startQueue } from "../../lib/api";
import type { QueueStartRequest } from "../../lib/types";
import { applyEvent, readEvents, type ProgressMap } from "./event-stream";

export type SpaceDialog = { needed: number; usable: number; skipped: number };

/**
 * The state of a download run. It outlives the queue panel, which each tab
 * creates afresh, so that either tab shows the run and its Abort button and no
 * second run can start while one is going: two runs over the same items would
 * write the same files at once.
 */
export type RunStore = {
  progress: ProgressMap;
  running: boolean;
  /** From a press of Start until its run ends or its space dialog is cancelled. */
  busy: boolean;
  abort: AbortController | null;
  spaceDialog: SpaceDialog | null;
  pendingRequest: QueueStartRequest | null;
  /** Checks the space the request needs against `usable()` (read once the check answers), then runs it. */
  startPressed: (request: QueueStartRequest, usable: () => number | undefined) => Promise<void>;
  downloadAnywayPressed: () => Promise<void>;
  spaceDialogCancelled: () => void;
  abortPressed: () => void;
};

export const createRunStore = () =>
  createStore<RunStore>()((set, get) => {
    const run = async (request: QueueStartRequest) => {
      const abort = new AbortController();
      set({ running: true, progress: {}, abort });
      try {
        const response = await startQueue(request, abort);
        await readEvents(response.body, (event) => set(({ progress }) => ({ progress: applyEvent(progress, event) })));
      } catch (error) {
        console.error("Download failed", error);
      }
      set({ running: false, busy: false, abort: null });
    };

    return {
      progress: {},
      running: false,
      busy: false,
      abort: null,
      spaceDialog: null,
      pendingRequest: null,
      startPressed: async (request, usable) => {
        if (get().busy) return;
        set({ busy: true });
        try {
          const check = await checkQueue(request);
          const space = usable();
          if (space !== undefined && check.needed_bytes > space) {
            const spaceDialog = { needed: check.needed_bytes, usable: space, skipped: check.skipped_count };
            set({ spaceDialog, pendingRequest: request });
            return;
          }
        } catch (error) {
          console.warn("Space check failed, proceeding anyway", error);
        }
        await run(request);
      },
      downloadAnywayPressed: async () => {
        const request = get().pendingRequest;
        set({ spaceDialog: null, pendingRequest: null });
        if (request) await run(request);
      },
      spaceDialogCancelled: () => set({ spaceDialog: null, pendingRequest: null, busy: false }),
      abortPressed: () => get().abort?.abort(),
    };
  });

export const runStore = createRunStore();

export function useRun<T>(selector: (state: RunStore) => T): T {
  return useStore(runStore, selector);
}
