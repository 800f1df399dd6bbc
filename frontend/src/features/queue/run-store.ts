import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { checkQueue, startQueue } from "../../lib/api";
import type { QueueStartRequest } from "../../lib/types";
import { appStore } from "../../stores/app-store";
import { applyEvent, readEvents, stopUnfinished, type ProgressMap } from "./event-stream";
import { endTotals, startTotals, totalsAfter, type ItemSizes, type RunTotals } from "./run-totals";

export type SpaceDialog = { needed: number; usable: number; skipped: number };

/** A run as built at a press of Start: the request, and the size of each of its files for the run's totals. */
export type PlannedRun = { request: QueueStartRequest; sizes: ItemSizes };

/**
 * The state of a download run. It outlives the queue panel, which each tab
 * creates afresh, so that either tab shows the run and its Abort button and no
 * second run can start while one is going: two runs over the same items would
 * write the same files at once.
 */
export type RunStore = {
  progress: ProgressMap;
  /** The whole run at a glance; the last run's stay until the next one starts. */
  totals: RunTotals | null;
  running: boolean;
  /** From a press of Start until its run ends or its space dialog is cancelled. */
  busy: boolean;
  abort: AbortController | null;
  spaceDialog: SpaceDialog | null;
  pendingRun: PlannedRun | null;
  /** Checks the space the request needs against `usable()` (read once the check answers), then runs it. */
  startPressed: (run: PlannedRun, usable: () => number | undefined) => Promise<void>;
  downloadAnywayPressed: () => Promise<void>;
  spaceDialogCancelled: () => void;
  abortPressed: () => void;
};

export const createRunStore = () =>
  createStore<RunStore>()((set, get) => {
    const run = async ({ request, sizes }: PlannedRun) => {
      const abort = new AbortController();
      const ids = request.items.map((item) => item.id);
      set({ running: true, progress: {}, abort, totals: startTotals(ids, sizes, performance.now()) });
      try {
        const response = await startQueue(request, abort);
        await readEvents(response.body, (event) =>
          set(({ progress, totals }) => ({
            progress: applyEvent(progress, event),
            totals: totals && totalsAfter(totals, event, performance.now()),
          })),
        );
      } catch (error) {
        console.error("Download failed", error);
        set(({ progress }) => ({ progress: stopUnfinished(progress) }));
      }
      set(({ totals }) => ({
        running: false,
        busy: false,
        abort: null,
        totals: totals && endTotals(totals, abort.signal.aborted, performance.now()),
      }));
      appStore.getState().destinationsChanged();
    };

    return {
      progress: {},
      totals: null,
      running: false,
      busy: false,
      abort: null,
      spaceDialog: null,
      pendingRun: null,
      startPressed: async (planned, usable) => {
        if (get().busy) return;
        set({ busy: true });
        try {
          const check = await checkQueue(planned.request);
          const space = usable();
          if (space !== undefined && check.needed_bytes > space) {
            const spaceDialog = { needed: check.needed_bytes, usable: space, skipped: check.skipped_count };
            set({ spaceDialog, pendingRun: planned });
            return;
          }
        } catch (error) {
          console.warn("Space check failed, proceeding anyway", error);
        }
        await run(planned);
      },
      downloadAnywayPressed: async () => {
        const planned = get().pendingRun;
        set({ spaceDialog: null, pendingRun: null });
        if (planned) await run(planned);
      },
      spaceDialogCancelled: () => set({ spaceDialog: null, pendingRun: null, busy: false }),
      abortPressed: () => get().abort?.abort(),
    };
  });

export const runStore = createRunStore();

export function useRun<T>(selector: (state: RunStore) => T): T {
  return useStore(runStore, selector);
}
