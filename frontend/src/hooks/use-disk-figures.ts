import { useEffect, useState } from "react";
import { getDisk } from "../lib/api";
import type { DiskInfo } from "../lib/types";
import { useAppStore } from "../stores/app-store";

/**
 * The figures of the drive holding a folder, asked for whenever the path
 * changes and after every download run. A failed request keeps what was
 * there; an answer to a request that a newer one replaced is dropped.
 */
export function useDiskFigures(path: string): DiskInfo | undefined {
  const [figures, setFigures] = useState<DiskInfo>();
  const revision = useAppStore((s) => s.destinationsRevision);
  useEffect(() => {
    if (!path) return;
    let latest = true;
    getDisk(path).then((answer) => latest && setFigures(answer), () => {});
    return () => {
      latest = false;
    };
  }, [path, revision]);
  return figures;
}
