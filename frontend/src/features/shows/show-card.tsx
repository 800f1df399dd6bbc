import { useState } from "react";
import { DiskMark } from "../../components/ui/disk-mark";
import { Poster } from "../../components/ui/poster";
import { PressArea } from "../../components/ui/press-area";
import { getEpisodes } from "../../lib/api";
import { cn } from "../../lib/cn";
import { diskState } from "../../lib/disk-state";
import type { Episode, Series } from "../../lib/types";
import { appStore } from "../../stores/app-store";
import { SeasonRow } from "./season-row";
import { selectedSeasonCodes, seriesMeta, seriesMinutes } from "./series-info";
import { useOnDiskMarks } from "./use-on-disk-marks";

type ShowCardProps = {
  series: Series;
  /** The series' episodes as loaded by this screen, undefined until then. */
  episodes: Episode[] | undefined;
  queuedSeasonNumbers: readonly number[];
  onEpisodesLoaded: (seriesId: number, episodes: Episode[]) => void;
};

function SelectionChip({ seasonNumbers }: { seasonNumbers: readonly number[] }) {
  const selected = seasonNumbers.length > 0;
  return (
    <span
      className={cn(
        "shrink-0 rounded-full px-2.5 py-1 text-xs",
        selected ? "bg-chip text-accent-text" : "bg-divider text-ink-5",
      )}
    >
      {selected ? selectedSeasonCodes(seasonNumbers) : "Nothing selected"}
    </span>
  );
}

/** A series: a header that expands it, and a row per season to select for copying. */
export function ShowCard({ series, episodes, queuedSeasonNumbers, onEpisodesLoaded }: ShowCardProps) {
  const [expanded, setExpanded] = useState(false);
  const [unwatchedOnly, setUnwatchedOnly] = useState<Record<number, boolean>>({});
  const marks = useOnDiskMarks(episodes);

  const fetchEpisodes = async (): Promise<Episode[] | undefined> => {
    try {
      const list = await getEpisodes(series.id);
      onEpisodesLoaded(series.id, list);
      return list;
    } catch {
      return undefined;
    }
  };

  const toggleExpanded = () => {
    if (!expanded && !episodes) void fetchEpisodes();
    setExpanded(!expanded);
  };

  const isUnwatchedOnly = (seasonNumber: number) => unwatchedOnly[seasonNumber] ?? true;

  const toggleSeason = async (seasonNumber: number) => {
    const switchState = isUnwatchedOnly(seasonNumber);
    const { queue, removeSeason } = appStore.getState();
    if (queue.seasons.some((s) => s.seriesId === series.id && s.seasonNumber === seasonNumber)) {
      removeSeason(series.id, seasonNumber);
      return;
    }
    const list = episodes ?? (await fetchEpisodes()) ?? [];
    appStore.getState().addSeason({
      seriesId: series.id,
      seriesTitle: series.title,
      tvdbId: series.tvdbId,
      seasonNumber,
      unwatchedOnly: switchState,
      episodes: list.filter((episode) => episode.seasonNumber === seasonNumber),
    });
  };

  return (
    <div
      className={cn(
        "shrink-0 rounded-xl border-2 bg-card transition-colors",
        queuedSeasonNumbers.length > 0 ? "border-accent" : "border-transparent",
      )}
    >
      <PressArea
        onPress={toggleExpanded}
        aria-expanded={expanded}
        className="flex cursor-pointer items-center gap-4 rounded-xl px-4 py-3 transition-colors hover:bg-divider"
      >
        <Poster url={series.posterUrl} alt={series.title} fallback="📺" className="h-[72px] w-12 rounded-lg text-xl" />
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1.5 text-sm font-semibold">
            <span className="truncate">{series.title}</span>
            <DiskMark state={diskState(episodes ?? [], marks)} />
          </div>
          <div className="mt-0.5 truncate text-[11px] text-ink-4">
            {seriesMeta(series, seriesMinutes(series, episodes))}
          </div>
        </div>
        <SelectionChip seasonNumbers={queuedSeasonNumbers} />
        <span className={cn("text-xs text-ink-4 transition-transform", expanded && "rotate-180")}>▼</span>
      </PressArea>
      {expanded && (
        <div className="flex flex-col gap-2 border-t border-divider px-4 py-3">
          {series.seasons.map((season) => (
            <SeasonRow
              key={season.seasonNumber}
              series={series}
              season={season}
              episodes={(episodes ?? []).filter((episode) => episode.seasonNumber === season.seasonNumber)}
              queued={queuedSeasonNumbers.includes(season.seasonNumber)}
              unwatchedOnly={isUnwatchedOnly(season.seasonNumber)}
              marks={marks}
              onSelect={() => void toggleSeason(season.seasonNumber)}
              onFlipUnwatched={() =>
                setUnwatchedOnly((current) => ({ ...current, [season.seasonNumber]: !isUnwatchedOnly(season.seasonNumber) }))
              }
            />
          ))}
        </div>
      )}
    </div>
  );
}
