import { postToWindow, type PageToWindow } from "../../lib/bridge";
import { overallProgress, runSummary, type RunTotals } from "./run-totals";
import { runStore, type RunStore } from "./run-store";

// What a run shows outside the page: the page's title (which the window's
// title follows), and, in Trovella's window, the progress on its taskbar
// button and a notification when the run ends.

const APP_TITLE = "Trovella";

/** Whole percents, rounded down: 100 % only once everything is done. */
export const runPercent = (totals: RunTotals): number => Math.floor(overallProgress(totals, performance.now()).percent);

export const runTitle = (percent: number | null): string => (percent === null ? APP_TITLE : `${percent} % · ${APP_TITLE}`);

/** The window's message for a run that has ended. */
export function runEndedMessage(totals: RunTotals): PageToWindow {
  const how = totals.end?.how;
  const outcome = how === "stopped" ? "stopped" : how === "complete" && totals.failed === 0 ? "done" : "failed";
  return { kind: "run-ended", outcome, summary: runSummary(totals) };
}

function setTitle(text: string) {
  if (document.title === text) return;
  document.title = text;
  postToWindow({ kind: "title", text });
}

/**
 * Follows the runs of `store` until the returned function is called. `onEnded`
 * hears each run's end after the window has.
 */
export function followRunsForWindow(store = runStore, onEnded: () => void = () => {}): () => void {
  let shownPercent: number | null = null;
  const follow = ({ running, totals }: RunStore, previous: RunStore) => {
    if (running && totals) {
      const percent = runPercent(totals);
      if (percent === shownPercent) return;
      shownPercent = percent;
      setTitle(runTitle(percent));
      postToWindow({ kind: "run-progress", percent });
    } else if (previous.running && totals?.end) {
      shownPercent = null;
      setTitle(runTitle(null));
      postToWindow(runEndedMessage(totals));
      onEnded();
    }
  };
  return store.subscribe(follow);
}
