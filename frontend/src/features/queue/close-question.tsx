import { create } from "zustand";
import { ChoiceButtons } from "../../components/ui/choice-buttons";
import { postToWindow } from "../../lib/bridge";
import { runStore } from "./run-store";

type CloseQuestionStore = {
  open: boolean;
  /** The user chose to stop: the window may close once the run has ended. */
  quitting: boolean;
  closeRequested: () => void;
  keepCopyingPressed: () => void;
  stopAndQuitPressed: () => void;
  runEnded: () => void;
};

export const closeQuestionStore = create<CloseQuestionStore>()((set, get) => ({
  open: false,
  quitting: false,
  closeRequested: () => set({ open: runStore.getState().running }),
  keepCopyingPressed: () => set({ open: false }),
  stopAndQuitPressed: () => {
    set({ quitting: true });
    runStore.getState().abortPressed();
  },
  runEnded: () => {
    // Its question answered itself once the run is over.
    if (get().quitting) postToWindow({ kind: "quit" });
    set({ open: false, quitting: false });
  },
}));

/** "A copy is running. Stop it and quit?", over the whole window. */
export function CloseQuestion() {
  const open = closeQuestionStore((s) => s.open);
  const quitting = closeQuestionStore((s) => s.quitting);
  if (!open) return null;
  const { keepCopyingPressed, stopAndQuitPressed } = closeQuestionStore.getState();
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-backdrop">
      <div
        role="alertdialog"
        aria-label="A copy is running"
        className="flex w-[360px] flex-col gap-3 rounded-xl border border-red-dark bg-card p-4"
      >
        <div className="text-sm font-semibold text-ink-0">A copy is running. Stop it and quit?</div>
        <p className="text-[11px] leading-relaxed text-ink-3">
          The file being copied is kept in part; the next run goes on from there.
        </p>
        <ChoiceButtons
          safe={{ label: "Keep copying", onPress: keepCopyingPressed, autoFocus: true }}
          ahead={{ label: quitting ? "Stopping…" : "Stop and quit", onPress: stopAndQuitPressed, disabled: quitting }}
        />
      </div>
    </div>
  );
}
