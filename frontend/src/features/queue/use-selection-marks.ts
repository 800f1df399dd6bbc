import { useEffect, useState } from "react";
import { checkQueue } from "../../lib/api";
import { buildQueueRequest } from "../../lib/copy-items";
import { appStore, useAppStore } from "../../stores/app-store";
import { settingsStore } from "../../stores/settings-store";

/**
 * Which selected items already lie at their destination, checked when the
 * panel opens, whenever the count of selected movies or seasons changes and
 * after every download run. A failed check keeps the marks; an empty
 * selection clears them.
 */
export function useSelectionMarks(movieCount: number, seasonCount: number): Record<string, boolean> {
  const [marks, setMarks] = useState<Record<string, boolean>>({});
  const revision = useAppStore((s) => s.destinationsRevision);
  useEffect(() => {
    if (movieCount === 0 && seasonCount === 0) {
      setMarks({});
      return;
    }
    const { queue, watchedEpisodes } = appStore.getState();
    const request = buildQueueRequest(queue, watchedEpisodes, settingsStore.getState().config.storage);
    checkQueue(request).then(
      (answer) => setMarks(answer.item_exists ?? {}),
      () => {},
    );
  }, [movieCount, seasonCount, revision]);
  return marks;
}
