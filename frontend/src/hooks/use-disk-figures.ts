import { useEffect, useState } from "react";
import { getDisk } from "../lib/api";
import type { DiskInfo } from "../lib/types";
import { useAppStore } from "../stores/app-store";

/**
 * The figures of the drive holding a folder, asked for whenever the path
 * changes and after every download run. A failed request keeps what was
 * there; the last answer to arrive wins.
 */
export function useDiskFigures(path: string): DiskInfo | undefined {
  const [figures, setFigures] = useState<DiskInfo>();
  const revision = useAppStore((s) => s.destinationsRevision);
  useEffect(() => {
    if (!path) return;
    getDisk(path).then(setFigures, () => {});
  }, [path, revision]);
  return figures;
}
