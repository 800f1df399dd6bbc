import { useState } from "react";
import { SubtitleCount } from "../../components/ui/subtitle-count";
import { fmtSize } from "../../lib/format";
import type { SeasonGroup, SeriesGroup } from "./group-files";

function SeasonBlock({ season }: { season: SeasonGroup }) {
  return (
    <div className="mb-1 ml-3">
      <div className="flex justify-between text-[10px]">
        <span className="font-medium text-ink-5">{season.name}</span>
        <span className="text-ink-6">{fmtSize(season.sizeBytes)}</span>
      </div>
      {season.files.map((file, index) => (
        <div key={index} className="flex justify-between py-0.5 pl-2 text-[10px] text-ink-5">
          <span className="mr-2 min-w-0">
            <span className="block truncate">{file.name}</span>
            <SubtitleCount count={file.subtitleCount} className="block" />
          </span>
          <span className="shrink-0 text-ink-6">{fmtSize(file.sizeBytes)}</span>
        </div>
      ))}
    </div>
  );
}

/** Series that open on click to show their seasons and files; all start closed. */
export function TvListing({ entries }: { entries: readonly SeriesGroup[] }) {
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const flip = (name: string) =>
    setOpen((current) => {
      const next = new Set(current);
      if (!next.delete(name)) next.add(name);
      return next;
    });

  return entries.map((series) => {
    const isOpen = open.has(series.name);
    return (
      <div key={series.name} className="border-b border-divider last:border-b-0">
        <button
          type="button"
          aria-expanded={isOpen}
          onClick={() => flip(series.name)}
          className="flex w-full items-center justify-between py-1 text-left"
        >
          <span className="flex min-w-0 items-center gap-1">
            <span className="text-[10px] text-ink-5">{isOpen ? "▾" : "▸"}</span>
            <span className="truncate text-[11px] font-medium text-ink-3">{series.name}</span>
          </span>
          <span className="ml-2 shrink-0 text-[10px] text-ink-6">{fmtSize(series.sizeBytes)}</span>
        </button>
        {isOpen && series.seasons.map((season) => <SeasonBlock key={season.name} season={season} />)}
      </div>
    );
  });
}
