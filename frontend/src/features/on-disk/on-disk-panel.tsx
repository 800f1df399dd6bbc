import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLatestRequest } from "../../hooks/use-latest-request";
import { scanDir } from "../../lib/api";
import { fmtSize } from "../../lib/format";
import type { ScanResult } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { movieEntries, partialEntries, tvEntries } from "./group-files";
import { MovieListing } from "./movie-listing";
import { PartialCopies } from "./partial-copies";
import { TvListing } from "./tv-listing";

type OnDiskPanelProps = { path: string; mode: "movie" | "tv" };

function Listing({ result, mode }: { result: ScanResult; mode: OnDiskPanelProps["mode"] }) {
  const movies = useMemo(() => (mode === "movie" ? movieEntries(result.files) : []), [result, mode]);
  const series = useMemo(() => (mode === "tv" ? tvEntries(result.files) : []), [result, mode]);
  const partial = useMemo(() => partialEntries(result.partialFiles ?? []), [result]);
  const listing =
    (mode === "movie" ? movies.length : series.length) === 0 ? (
      <div className="py-2 text-xs text-ink-6">No video files found</div>
    ) : mode === "movie" ? (
      <MovieListing entries={movies} />
    ) : (
      <TvListing entries={series} />
    );
  return (
    <>
      {listing}
      <PartialCopies entries={partial} />
    </>
  );
}

/** What the tab's destination folder already holds, scanned each time the panel opens and after every run. */
export function OnDiskPanel({ path, mode }: OnDiskPanelProps) {
  const [result, setResult] = useState<ScanResult>();
  const [scanning, setScanning] = useState(false);
  const revision = useAppStore((s) => s.destinationsRevision);
  const seenRevision = useRef(revision);
  const latest = useLatestRequest();

  const read = useCallback(async () => {
    try {
      setResult(await latest(scanDir(path)));
    } catch {
      setResult(undefined);
    }
  }, [path, latest]);

  const scan = useCallback(async () => {
    setScanning(true);
    await read();
    setScanning(false);
  }, [read]);

  useEffect(() => {
    void scan();
  }, [scan]);

  // After a run the listing is read again in place: no blank "Scanning…", open series stay open.
  useEffect(() => {
    if (revision === seenRevision.current) return;
    seenRevision.current = revision;
    void read();
  }, [revision, read]);

  const rescan = () => {
    setResult(undefined);
    void scan();
  };

  return (
    <aside aria-label="On Disk" className="flex w-[270px] shrink-0 flex-col overflow-y-auto border-l border-divider bg-panel">
      <div className="shrink-0 border-b border-divider px-4 py-3.5 text-sm font-semibold">
        {mode === "movie" ? "🎬 On Disk" : "📺 On Disk"}
      </div>
      <div className="flex shrink-0 items-center justify-between border-b border-divider px-4 py-2 text-[10px] text-ink-5">
        <span>
          {result ? `${result.fileCount} files · ${fmtSize(result.totalBytes)}` : scanning ? "Scanning…" : ""}
        </span>
        <button type="button" onClick={rescan} className="transition-colors hover:text-ink-2">
          ↺ Rescan
        </button>
      </div>
      <div className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-y-auto px-4 py-2">
        {scanning ? (
          <div className="py-2 text-xs text-ink-5">Scanning…</div>
        ) : (
          result && <Listing result={result} mode={mode} />
        )}
      </div>
    </aside>
  );
}
