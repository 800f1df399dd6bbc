import { cn } from "../../lib/cn";
import { fmtSize } from "../../lib/format";
import { folderName } from "../../lib/paths";
import type { DiskInfo } from "../../lib/types";
import { isSystemDrive, usableSpace } from "./usable-space";

type DestinationLineProps = { emoji: string; path: string; figures: DiskInfo | undefined; required: number };

/** A destination folder and the space a copy may use there. */
export function DestinationLine({ emoji, path, figures, required }: DestinationLineProps) {
  const usable = usableSpace(path, figures);
  return (
    <div className="flex justify-between gap-2 rounded-sm bg-card px-2.5 py-1.5 text-[10px]">
      <span className="min-w-0 truncate">
        {emoji} <span className="font-mono text-ink-6">{folderName(path)}</span>
      </span>
      {usable === undefined ? (
        <span className="text-ink-6">—</span>
      ) : (
        <span className={cn("shrink-0", usable < required ? "font-semibold text-red-light" : "text-green")}>
          {fmtSize(usable)}
          {isSystemDrive(path) ? " usable" : " free"}
        </span>
      )}
    </div>
  );
}
