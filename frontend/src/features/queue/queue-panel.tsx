import { useMemo, useRef } from "react";
import { useDiskFigures } from "../../hooks/use-disk-figures";
import { buildQueueRequest, itemSizes, queueSize } from "../../lib/copy-items";
import { fmtSize } from "../../lib/format";
import { movieItemId } from "../../lib/item-ids";
import { appStore, useAppStore } from "../../stores/app-store";
import { settingsStore, useSettings } from "../../stores/settings-store";
import { EjectDrive } from "./eject-drive";
import { QueueFooter } from "./queue-footer";
import { QueueMovieEntry } from "./queue-movie-entry";
import { QueueNotices } from "./queue-notices";
import { QueueSeasonEntry } from "./queue-season-entry";
import { RunStatus } from "./run-status";
import { runStore, useRun } from "./run-store";
import { SpaceDialog } from "./space-dialog";
import { seasonSubtitleCount } from "./subtitle-totals";
import { destinationSpace } from "./usable-space";
import { useSelectionCheck } from "./use-selection-check";

function Figure({ value, label }: { value: string | number; label: string }) {
  return (
    <div className="flex-1 py-2.5 text-center">
      <div className="text-sm font-bold text-accent-text">{value}</div>
      <div className="mt-0.5 text-[9px] tracking-wider text-ink-5 uppercase">{label}</div>
    </div>
  );
}

/** The selection, its space on the destinations, and the download run. */
export function QueuePanel() {
  const queue = useAppStore((s) => s.queue);
  const { movies, seasons } = queue;
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const clearQueue = useAppStore((s) => s.clearQueue);
  const storage = useSettings((s) => s.config.storage);
  const progress = useRun((s) => s.progress);
  const spaceDialog = useRun((s) => s.spaceDialog);

  const moviesDisk = useDiskFigures(storage.movies_path);
  const tvDisk = useDiskFigures(storage.tv_path);
  const disks = useRef({ moviesDisk, tvDisk });
  disks.current = { moviesDisk, tvDisk };
  const { marks, subtitles, neededBytes } = useSelectionCheck(queue, storage);

  const isEmpty = movies.length === 0 && seasons.length === 0;
  const size = useMemo(() => queueSize(queue, watchedEpisodes), [queue, watchedEpisodes]);

  const start = () => {
    const { queue, watchedEpisodes } = appStore.getState();
    if (queue.movies.length === 0 && queue.seasons.length === 0) return;
    const current = settingsStore.getState().config.storage;
    const planned = { request: buildQueueRequest(queue, watchedEpisodes, current), sizes: itemSizes(queue) };
    // The space is read when the check answers, from the figures held then.
    const destinations = () => [
      destinationSpace(current.movies_path, disks.current.moviesDisk),
      destinationSpace(current.tv_path, disks.current.tvDisk),
    ];
    void runStore.getState().startPressed(planned, destinations);
  };

  return (
    <aside aria-label="Download Queue" className="relative flex w-[270px] shrink-0 flex-col overflow-hidden border-l border-divider bg-panel">
      <div className="flex items-center justify-between border-b border-divider px-4 py-3.5">
        <span className="text-sm font-semibold">📋 Download Queue</span>
        {!isEmpty && (
          <button type="button" onClick={clearQueue} className="text-xs text-ink-5 transition-colors hover:text-red-light">
            Clear all
          </button>
        )}
      </div>
      <QueueNotices />
      {isEmpty ? (
        <div className="flex flex-1 items-center justify-center text-sm text-ink-6">Nothing selected</div>
      ) : (
        <>
          <div className="flex divide-x divide-divider border-b border-divider">
            <Figure value={movies.length} label="Movies" />
            <Figure value={seasons.length} label="Seasons" />
            <Figure value={fmtSize(size)} label="Size" />
          </div>
          <div role="list" className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-2">
            {movies.map((movie) => (
              <QueueMovieEntry
                key={movie.id}
                movie={movie}
                onDisk={!!marks[movieItemId(movie)]}
                subtitleCount={subtitles[movieItemId(movie)]?.count}
                progress={progress[movieItemId(movie)]}
              />
            ))}
            {seasons.map((season) => (
              <QueueSeasonEntry
                key={`${season.seriesId}-${season.seasonNumber}`}
                season={season}
                marks={marks}
                subtitleCount={seasonSubtitleCount(season, subtitles)}
                progress={progress}
              />
            ))}
          </div>
        </>
      )}
      {/* Shown with an empty selection too: the run goes on over the items it started with. */}
      <RunStatus />
      <EjectDrive />
      {!isEmpty && <QueueFooter moviesDisk={moviesDisk} tvDisk={tvDisk} required={neededBytes ?? size} onStart={start} />}
      {spaceDialog && <SpaceDialog {...spaceDialog} />}
    </aside>
  );
}
