import { useEffect } from "react";
import { hasBridge, onWindowMessage } from "../../lib/bridge";
import { closeQuestionStore } from "./close-question";
import { followRunDestinations } from "./run-destinations";
import { followRunsForWindow } from "./run-in-window";
import { runStore } from "./run-store";

/**
 * Follows the runs for what they show outside the queue panel: the window's
 * title, taskbar and notification, the drive to eject after one, and the
 * question before the window closes during one (in a plain browser, the
 * browser's own question before the page goes).
 */
export function useRunFollowers() {
  useEffect(() => {
    const stopFollowing = followRunsForWindow(runStore, () => closeQuestionStore.getState().runEnded());
    const stopNoting = followRunDestinations(runStore);
    const stopListening = onWindowMessage((message) => {
      if (message.kind === "close-requested") closeQuestionStore.getState().closeRequested();
    });
    const askBeforeLeaving = (event: BeforeUnloadEvent) => {
      if (!hasBridge() && runStore.getState().running) event.preventDefault();
    };
    window.addEventListener("beforeunload", askBeforeLeaving);
    return () => {
      stopFollowing();
      stopNoting();
      stopListening();
      window.removeEventListener("beforeunload", askBeforeLeaving);
    };
  }, []);
}
