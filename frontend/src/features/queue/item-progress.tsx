import type { ReactNode } from "react";
import { ProgressBar } from "../../components/ui/progress-bar";
import type { ProgressEntry } from "./event-stream";

/** The bar of an item in a run and, for a failed item, the backend's message. */
export function ItemProgress({ entry, children }: { entry: ProgressEntry; children?: ReactNode }) {
  const failed = entry.status === "error";
  return (
    <>
      <ProgressBar percent={entry.pct} failed={failed} />
      {children}
      {failed && <div className="mt-0.5 font-mono text-[9px] break-all text-red-light">{entry.message}</div>}
    </>
  );
}
