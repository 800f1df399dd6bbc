import { useEffect, useState } from "react";
import { checkQueue } from "../../lib/api";
import { episodeCheckRequest } from "../../lib/copy-items";
import type { Episode } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { settingsStore } from "../../stores/settings-store";

/**
 * Which of a series' episodes already lie in the TV destination, checked each
 * time its episode list arrives and after every download run. A later change
 * of the destination alone does not repeat the check; a failed check keeps
 * the marks as they were, and an answer to a check that a newer one
 * replaced is dropped.
 */
export function useOnDiskMarks(episodes: Episode[] | undefined): Record<string, boolean> {
  const [marks, setMarks] = useState<Record<string, boolean>>({});
  const revision = useAppStore((s) => s.destinationsRevision);
  useEffect(() => {
    const { storage } = settingsStore.getState().config;
    if (!episodes || !storage.tv_path) return;
    let latest = true;
    checkQueue(episodeCheckRequest(episodes, storage)).then(
      (answer) => latest && setMarks(answer.item_exists ?? {}),
      () => {},
    );
    return () => {
      latest = false;
    };
  }, [episodes, revision]);
  return marks;
}
