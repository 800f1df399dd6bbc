import { useEffect, useState } from "react";
import { checkQueue } from "../../lib/api";
import { buildQueueRequest } from "../../lib/copy-items";
import type { SubtitleFigures } from "../../lib/types";
import { appStore, useAppStore } from "../../stores/app-store";
import { settingsStore } from "../../stores/settings-store";

export type SelectionMarks = {
  /** Item id → whether its video is already at its destination. */
  marks: Record<string, boolean>;
  /** Item id → the subtitle files that go with its video, for the items that have some. */
  subtitles: Record<string, SubtitleFigures>;
};

const NONE: SelectionMarks = { marks: {}, subtitles: {} };

/**
 * Which selected items already lie at their destination, and which have
 * subtitle files, checked when the panel opens, whenever the count of
 * selected movies or seasons changes and after every download run. A failed
 * check keeps the marks; an empty selection clears them.
 */
export function useSelectionMarks(movieCount: number, seasonCount: number): SelectionMarks {
  const [marks, setMarks] = useState<SelectionMarks>(NONE);
  const revision = useAppStore((s) => s.destinationsRevision);
  useEffect(() => {
    if (movieCount === 0 && seasonCount === 0) {
      setMarks(NONE);
      return;
    }
    const { queue, watchedEpisodes } = appStore.getState();
    const request = buildQueueRequest(queue, watchedEpisodes, settingsStore.getState().config.storage);
    checkQueue(request).then(
      (answer) => setMarks({ marks: answer.item_exists ?? {}, subtitles: answer.item_subtitles ?? {} }),
      () => {},
    );
  }, [movieCount, seasonCount, revision]);
  return marks;
}
