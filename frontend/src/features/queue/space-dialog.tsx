import { ChoiceButtons, dialogButtonClass } from "../../components/ui/choice-buttons";
import { fmtSize } from "../../lib/format";
import { runStore, type SpaceDialog as SpaceDialogFigures } from "./run-store";

/** Asks before a run that needs more than the destinations can take, and offers to copy what fits. */
export function SpaceDialog({ needed, usable, skipped, left, fitting }: SpaceDialogFigures) {
  const { spaceDialogCancelled, downloadAnywayPressed, copyWhatFitsPressed } = runStore.getState();
  return (
    <div className="absolute inset-0 z-10 flex items-center justify-center bg-backdrop">
      <div
        role="alertdialog"
        aria-label="Not enough space"
        className="m-4 flex max-h-[calc(100%-2rem)] flex-col gap-3 rounded-xl border border-red-dark bg-card p-4"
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
        {left.length > 0 && (
          <div className="flex min-h-0 flex-col gap-1 text-[10px]">
            <div className="text-ink-4">Doesn't fit ({left.length}):</div>
            <ul aria-label="Doesn't fit" className="min-h-0 overflow-y-auto">
              {left.map(({ label, bytes }, index) => (
                <li key={index} className="flex justify-between gap-2 text-ink-3">
                  <span className="min-w-0 truncate">{label}</span>
                  <span className="shrink-0 text-ink-5">{fmtSize(bytes)}</span>
                </li>
              ))}
            </ul>
          </div>
        )}
        {fitting > 0 && (
          <button
            type="button"
            onClick={() => void copyWhatFitsPressed()}
            className={`${dialogButtonClass} bg-accent-strong text-ink-0 hover:bg-accent`}
          >
            Copy what fits ({fitting} {fitting === 1 ? "file" : "files"})
          </button>
        )}
        <ChoiceButtons
          safe={{ label: "Cancel", onPress: spaceDialogCancelled }}
          ahead={{ label: "Download anyway", onPress: () => void downloadAnywayPressed() }}
        />
      </div>
    </div>
  );
}
