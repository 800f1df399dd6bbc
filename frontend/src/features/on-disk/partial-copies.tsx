import { fmtSize } from "../../lib/format";
import type { FileEntry } from "./group-files";

/** Copies that stopped part-way: they take room on the drive, and the next copy of the same file goes on from them. */
export function PartialCopies({ entries }: { entries: readonly FileEntry[] }) {
  if (entries.length === 0) return null;
  return (
    <section aria-label="Partial copies" className="mt-3 border-t border-divider pt-2">
      <div className="pb-1 text-[10px] font-medium text-ink-5">Partial copies</div>
      {entries.map((entry, index) => (
        <div key={index} className="border-b border-divider py-0.5 last:border-b-0">
          <div className="flex items-center justify-between text-[11px] text-ink-4">
            <span className="mr-3 min-w-0 truncate">{entry.name}</span>
            <span className="shrink-0 text-ink-6">{fmtSize(entry.sizeBytes)}</span>
          </div>
          <div className="text-[10px] text-amber-2">partial copy, will resume</div>
        </div>
      ))}
    </section>
  );
}
