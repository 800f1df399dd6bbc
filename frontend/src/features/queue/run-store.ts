import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { checkQueue, startQueue } from "../../lib/api";
import type { CopyItem, QueueStartRequest, SubtitleFigures } from "../../lib/types";
import { appStore } from "../../stores/app-store";
import { fitToSpace } from "./copy-what-fits";
import { applyEvent, endUnfinished, readEvents, type ProgressMap } from "./event-stream";
import { endTotals, startTotals, totalsAfter, type ItemSizes, type RunTotals } from "./run-totals";
import { smallestUsable, type DestinationSpace } from "./usable-space";

/** What the space dialog tells: the figures of a refused start, and what does not fit. */
export type SpaceDialog = {
  needed: number;
  usable: number;
  skipped: number;
  /** The items left out by "Copy what fits", with what each needs. */
  left: ReadonlyArray<{ label: string; bytes: number }>;
  /** How many items "Copy what fits" copies. */
  fitting: number;
};

/**
 * A run as built at a press of Start: the request, the size of each of its
 * videos and, once checked, the size of each one's subtitle files and what
 * each item still needs to be written.
 */
export type PlannedRun = { request: QueueStartRequest; sizes: ItemSizes; subtitles?: ItemSizes; needed?: ItemSizes };

/** The bytes of each item's subtitle files, from a check's figures. */
const subtitleBytes = (figures: Readonly<Record<string, SubtitleFigures>> = {}): ItemSizes =>
  Object.fromEntries(Object.entries(figures).map(([id, { bytes }]) => [id, bytes]));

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
  /** The pending run with only the items that fit. */
  fittingRun: PlannedRun | null;
  /** Checks the space the request needs against `destinations()` (read once the check answers), then runs it. */
  startPressed: (run: PlannedRun, destinations: () => readonly DestinationSpace[]) => Promise<void>;
  downloadAnywayPressed: () => Promise<void>;
  copyWhatFitsPressed: () => Promise<void>;
  spaceDialogCancelled: () => void;
  abortPressed: () => void;
};

const withItems = (planned: PlannedRun, items: CopyItem[]): PlannedRun => ({
  ...planned,
  request: { ...planned.request, items },
});

export const createRunStore = () =>
  createStore<RunStore>()((set, get) => {
    const run = async ({ request, sizes, subtitles = {}, needed }: PlannedRun) => {
      const abort = new AbortController();
      const ids = request.items.map((item) => item.id);
      set({ running: true, progress: {}, abort, totals: startTotals(ids, sizes, performance.now(), needed, subtitles) });
      const barSizes = { video: sizes, subtitles };
      try {
        const response = await startQueue(request, abort);
        await readEvents(response.body, (event) =>
          set(({ progress, totals }) => ({
            progress: applyEvent(progress, event, barSizes),
            totals: totals && totalsAfter(totals, event, performance.now()),
          })),
        );
      } catch (error) {
        console.error("Download failed", error);
      }
      const stoppedByUser = abort.signal.aborted;
      set(({ progress, totals }) => {
        const ended = totals && endTotals(totals, stoppedByUser, performance.now());
        return {
          running: false,
          busy: false,
          abort: null,
          totals: ended,
          progress: ended?.end?.how === "complete" ? progress : endUnfinished(progress, stoppedByUser ? "stopped" : "interrupted"),
        };
      });
      appStore.getState().destinationsChanged();
    };

    const takePending = (which: "pendingRun" | "fittingRun") => {
      const planned = get()[which];
      set({ spaceDialog: null, pendingRun: null, fittingRun: null });
      return planned;
    };

    return {
      progress: {},
      totals: null,
      running: false,
      busy: false,
      abort: null,
      spaceDialog: null,
      pendingRun: null,
      fittingRun: null,
      startPressed: async (planned, destinations) => {
        if (get().busy) return;
        set({ busy: true });
        try {
          const check = await checkQueue(planned.request);
          planned = { ...planned, needed: check.item_needed_bytes, subtitles: subtitleBytes(check.item_subtitles) };
          const spaces = destinations();
          const usable = smallestUsable(spaces.map((space) => space.usable));
          if (usable !== undefined && check.needed_bytes > usable) {
            const needed = check.item_needed_bytes ?? {};
            const { fitting, left } = fitToSpace(planned.request.items, needed, spaces);
            set({
              spaceDialog: {
                needed: check.needed_bytes,
                usable,
                skipped: check.skipped_count,
                left: left.map((item) => ({ label: item.label, bytes: needed[item.id] ?? 0 })),
                fitting: fitting.length,
              },
              pendingRun: planned,
              fittingRun: withItems(planned, fitting),
            });
            return;
          }
        } catch (error) {
          console.warn("Space check failed, proceeding anyway", error);
        }
        await run(planned);
      },
      downloadAnywayPressed: async () => {
        const planned = takePending("pendingRun");
        if (planned) await run(planned);
      },
      copyWhatFitsPressed: async () => {
        const planned = takePending("fittingRun");
        if (planned) await run(planned);
      },
      spaceDialogCancelled: () => set({ spaceDialog: null, pendingRun: null, fittingRun: null, busy: false }),
      abortPressed: () => get().abort?.abort(),
    };
  });

export const runStore = createRunStore();

export function useRun<T>(selector: (state: RunStore) => T): T {
  return useStore(runStore, selector);
}
