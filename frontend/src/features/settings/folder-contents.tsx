import { useMemo } from "react";
import { fmtFileSize } from "../../lib/format";
import type { ScanFile, ScanResult } from "../../lib/types";

// By path, numbers in it read as numbers: Season 2 before Season 10, E04 before E06.
const naturalOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
const byPath = (a: ScanFile, b: ScanFile) => naturalOrder.compare(a.relativePath, b.relativePath);

type FolderContentsProps = { result: ScanResult; scanning: boolean; onRescan: () => void };

function Tile({ value, label }: { value: string | number; label: string }) {
  return (
    <div className="flex-1 rounded-lg bg-card px-3 py-2 text-center">
      <div className="text-base font-bold text-accent-text">{value}</div>
      <div className="text-[10px] tracking-wider text-ink-5 uppercase">{label}</div>
    </div>
  );
}

/** The video files a destination folder already holds, in the order of their folders and episodes. */
export function FolderContents({ result, scanning, onRescan }: FolderContentsProps) {
  const files = useMemo(() => [...result.files].sort(byPath), [result]);
  return (
    <div>
      <div className="mb-2 flex items-center justify-between">
        <span className="text-[11px] font-semibold tracking-wider text-ink-5 uppercase">Already in this folder</span>
        <button
          type="button"
          onClick={onRescan}
          className="rounded-sm border border-field px-2 py-0.5 text-[11px] text-ink-5 transition-colors hover:text-accent-text"
        >
          {scanning ? "Scanning…" : "↺ Rescan"}
        </button>
      </div>
      <div className="mb-2 flex gap-2">
        <Tile value={result.fileCount} label="Files" />
        <Tile value={fmtFileSize(result.totalBytes)} label="Total" />
      </div>
      <div className="flex max-h-36 flex-col gap-1 overflow-y-auto">
        {files.map((file, index) => (
          <div key={index} className="flex shrink-0 gap-2 rounded-lg bg-card px-3 py-2 text-xs">
            <span className="min-w-0 flex-1 truncate text-ink-3">{file.name}</span>
            <span className="shrink-0 text-ink-6">{fmtFileSize(file.sizeBytes)}</span>
          </div>
        ))}
      </div>
    </div>
  );
}
