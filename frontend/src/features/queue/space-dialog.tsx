import { fmtSize } from "../../lib/format";
import { runStore, type SpaceDialog as SpaceDialogFigures } from "./run-store";

/** Asks before a run that needs more than the destinations can take. */
export function SpaceDialog({ needed, usable, skipped }: SpaceDialogFigures) {
  const { spaceDialogCancelled, downloadAnywayPressed } = runStore.getState();
  return (
    <div className="absolute inset-0 z-10 flex items-center justify-center bg-backdrop">
      <div
        role="alertdialog"
        aria-label="Not enough space"
        className="m-4 flex flex-col gap-3 rounded-xl border border-red-dark bg-card p-4"
      >
        <div className="text-sm font-semibold text-red-light">Not enough space</div>
        <p className="text-[11px] leading-relaxed text-ink-3">
          <span className="text-ink-0">{fmtSize(needed)}</span> needed but only{" "}
          <span className="text-ink-0">{fmtSize(usable)}</span> usable.
          {skipped > 0 && (
            <span className="mt-1 block text-ink-4">
              {skipped} {skipped === 1 ? "file will" : "files will"} be skipped (already on disk).
            </span>
          )}
        </p>
        <div className="flex gap-2">
          <button
            type="button"
            onClick={spaceDialogCancelled}
            className="flex-1 rounded-lg bg-well py-1.5 text-xs font-semibold text-ink-3 transition-colors hover:text-ink-1"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={() => void downloadAnywayPressed()}
            className="flex-1 rounded-lg bg-red-dark py-1.5 text-xs font-semibold text-ink-0 transition-colors hover:bg-red-hover"
          >
            Download anyway
          </button>
        </div>
      </div>
    </div>
  );
}
