import { useEffect, useMemo, useState } from "react";
import { checkQueue } from "../../lib/api";
import { buildQueueRequest } from "../../lib/copy-items";
import type { SavedQueue, StorageConfig, SubtitleFigures } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";

export type SelectionCheck = {
  /** Copy item id → whether its file is already at its destination. */
  marks: Readonly<Record<string, boolean>>;
  /** Item id → the subtitle files that go with its video, for the items that have some. */
  subtitles: Readonly<Record<string, SubtitleFigures>>;
  /** What a run would still write, files there and the kept part of stopped copies left out; undefined until checked. */
  neededBytes: number | undefined;
};

const NOTHING_CHECKED: SelectionCheck = { marks: {}, subtitles: {}, neededBytes: undefined };

/**
 * What the backend's check says of the selection (what is there, what
 * subtitles go along, what is left to write): asked whenever what the
 * selection would copy changes (items, destinations) and after every
 * download run. A failed check keeps what was said; an answer to a check
 * that a newer one replaced is dropped; an empty selection clears it.
 */
export function useSelectionCheck(queue: SavedQueue, storage: StorageConfig): SelectionCheck {
  const [check, setCheck] = useState<SelectionCheck>(NOTHING_CHECKED);
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const revision = useAppStore((s) => s.destinationsRevision);
  const request = useMemo(() => buildQueueRequest(queue, watchedEpisodes, storage), [queue, watchedEpisodes, storage]);
  // The same request (labels aside) needs no new check: the effect runs when this text changes.
  const key = JSON.stringify({
    ...request,
    items: request.items.map(({ id, src_path, dest_dir, relative_path }) => [id, src_path, dest_dir, relative_path]),
  });

  useEffect(() => {
    if (request.items.length === 0) {
      setCheck(NOTHING_CHECKED);
      return;
    }
    let latest = true;
    checkQueue(request).then(
      (answer) =>
        latest &&
        setCheck({
          marks: answer.item_exists ?? {},
          subtitles: answer.item_subtitles ?? {},
          neededBytes: answer.needed_bytes,
        }),
      () => {},
    );
    return () => {
      latest = false;
    };
  }, [key, revision]); // `key` stands for `request`

  return check;
}
