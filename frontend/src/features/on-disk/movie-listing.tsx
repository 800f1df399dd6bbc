import { SubtitleCount } from "../../components/ui/subtitle-count";
import { fmtSize } from "../../lib/format";
import type { FileEntry } from "./group-files";

export function MovieListing({ entries }: { entries: readonly FileEntry[] }) {
  return entries.map((entry, index) => (
    <div
      key={index}
      className="flex items-center justify-between border-b border-divider py-0.5 text-[11px] text-ink-4 last:border-b-0"
    >
      <span className="mr-3 min-w-0">
        <span className="block truncate">{entry.name}</span>
        <SubtitleCount count={entry.subtitleCount} className="block text-[10px]" />
      </span>
      <span className="shrink-0 text-ink-6">{fmtSize(entry.sizeBytes)}</span>
    </div>
  ));
}
