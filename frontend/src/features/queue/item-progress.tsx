import { ProgressBar, type ProgressTone } from "../../components/ui/progress-bar";
import { cn } from "../../lib/cn";
import { copyFailureWords, subtitleFailureWords } from "../../lib/copy-failure";
import type { ProgressEntry, ProgressStatus } from "./event-stream";

const TONE: Record<ProgressStatus, ProgressTone> = {
  copying: "active",
  done: "active",
  skipped: "active",
  verifying: "verifying",
  error: "failed",
  stopped: "stopped",
  interrupted: "stopped",
};

const WORD: Record<ProgressStatus, string> = {
  copying: "Copying",
  verifying: "Verifying",
  done: "Done",
  skipped: "Skipped",
  error: "Error",
  stopped: "Stopped",
  interrupted: "Interrupted",
};

/** An item's status as a word, the same for movies and episodes. */
export function StatusWord({ status, className }: { status: ProgressStatus; className?: string }) {
  return <span className={cn(status === "error" ? "text-red-light" : "text-ink-5", className)}>{WORD[status]}</span>;
}

/** Why an item failed, in words: its video, or the subtitle files that did not go with it. */
function failureOf(entry: ProgressEntry) {
  const message = entry.message ?? "";
  return entry.failedSubtitles?.length ? subtitleFailureWords(entry.failedSubtitles, message) : copyFailureWords(message);
}

/** The bar of an item in a run and, for a failed item, why in words with the backend's text beneath. */
export function ItemProgress({ entry, status }: { entry: ProgressEntry; status?: boolean }) {
  const failure = entry.status === "error" && failureOf(entry);
  return (
    <>
      <ProgressBar percent={entry.pct} tone={TONE[entry.status]} />
      {status && <StatusWord status={entry.status} className="mt-0.5 block text-[9px]" />}
      {failure && (
        <div className="mt-0.5 text-[9px] text-red-light">
          <div className="font-semibold">{failure.words}</div>
          {failure.detail && <div className="font-mono break-all text-red-light/80">{failure.detail}</div>}
        </div>
      )}
    </>
  );
}
