import type { ReactNode } from "react";
import { ProgressBar, type ProgressTone } from "../../components/ui/progress-bar";
import type { ProgressEntry, ProgressStatus } from "./event-stream";

const TONE: Record<ProgressStatus, ProgressTone> = {
  copying: "active",
  done: "active",
  skipped: "active",
  verifying: "verifying",
  error: "failed",
  stopped: "stopped",
};

/** The bar of an item in a run and, for a failed item, the backend's message. */
export function ItemProgress({ entry, children }: { entry: ProgressEntry; children?: ReactNode }) {
  return (
    <>
      <ProgressBar percent={entry.pct} tone={TONE[entry.status]} />
      {children}
      {entry.status === "error" && (
        <div className="mt-0.5 font-mono text-[9px] break-all text-red-light">{entry.message}</div>
      )}
    </>
  );
}
