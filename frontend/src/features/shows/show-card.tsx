import { useState } from "react";
import { DiskMark } from "../../components/ui/disk-mark";
import { Poster } from "../../components/ui/poster";
import { PressArea } from "../../components/ui/press-area";
import { getEpisodes } from "../../lib/api";
import { isWholeSeason } from "../../lib/copy-items";
import { cn } from "../../lib/cn";
import { diskState } from "../../lib/disk-state";
import type { Episode, QueuedSeason, Series } from "../../lib/types";
import { appStore } from "../../stores/app-store";
import { NextUnwatchedMenu } from "./next-unwatched-menu";
import { toggledEpisode, wholeSeason } from "./season-picks";
import { SeasonRow } from "./season-row";
import { selectedSeasonCodes, seriesMeta, seriesMinutes } from "./series-info";
import { useOnDiskMarks } from "./use-on-disk-marks";

type ShowCardProps = {
  series: Series;
  /** The series' episodes as loaded by this screen, undefined until then. */
  episodes: Episode[] | undefined;
  /** The queued seasons of this series. */
  queued: readonly QueuedSeason[];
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

const flipped = (set: ReadonlySet<number>, value: number) => {
  const next = new Set(set);
  if (!next.delete(value)) next.add(value);
  return next;
};

/** A series: a header that expands it, and a row per season to select for copying, whole or by episode. */
export function ShowCard({ series, episodes, queued, onEpisodesLoaded }: ShowCardProps) {
  const [expanded, setExpanded] = useState(false);
  const [unwatchedOnly, setUnwatchedOnly] = useState<Record<number, boolean>>({});
  const [openSeasons, setOpenSeasons] = useState<ReadonlySet<number>>(new Set());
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
  const queuedSeason = (seasonNumber: number) => queued.find((s) => s.seasonNumber === seasonNumber);
  const inSeason = (list: readonly Episode[], seasonNumber: number) =>
    list.filter((episode) => episode.seasonNumber === seasonNumber);

  // Queued whole it goes; picked or not queued it becomes whole, and opens to show its episodes.
  const toggleSeason = async (seasonNumber: number) => {
    const switchState = isUnwatchedOnly(seasonNumber);
    const current = queuedSeason(seasonNumber);
    if (current && isWholeSeason(current, inSeason(episodes ?? [], seasonNumber))) {
      appStore.getState().removeSeason(series.id, seasonNumber);
      return;
    }
    const list = episodes ?? (await fetchEpisodes()) ?? [];
    appStore.getState().addSeason(wholeSeason(series, seasonNumber, inSeason(list, seasonNumber), switchState));
    setOpenSeasons((open) => new Set(open).add(seasonNumber));
  };

  const toggleEpisode = (seasonNumber: number, episode: Episode) => {
    const { watchedEpisodes, addSeason, removeSeason } = appStore.getState();
    const next = toggledEpisode(
      series,
      seasonNumber,
      inSeason(episodes ?? [], seasonNumber),
      queuedSeason(seasonNumber),
      watchedEpisodes,
      episode,
    );
    if (next) addSeason(next);
    else removeSeason(series.id, seasonNumber);
  };

  return (
    <div
      role="group"
      aria-label={series.title}
      className={cn(
        "shrink-0 rounded-xl border-2 bg-card transition-colors",
        queued.length > 0 ? "border-accent" : "border-transparent",
      )}
    >
      <div className="flex items-center gap-3 rounded-xl pr-4 transition-colors hover:bg-divider">
        <PressArea
          onPress={toggleExpanded}
          aria-expanded={expanded}
          className="flex min-w-0 flex-1 cursor-pointer items-center gap-4 py-3 pl-4"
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
          <SelectionChip seasonNumbers={queued.map((s) => s.seasonNumber)} />
          <span className={cn("text-xs text-ink-4 transition-transform", expanded && "rotate-180")}>▼</span>
        </PressArea>
        <NextUnwatchedMenu series={series} episodes={episodes} onNeedEpisodes={() => void fetchEpisodes()} />
      </div>
      {expanded && (
        <div className="flex flex-col gap-2 border-t border-divider px-4 py-3">
          {series.seasons.map((season) => (
            <SeasonRow
              key={season.seasonNumber}
              series={series}
              season={season}
              episodes={inSeason(episodes ?? [], season.seasonNumber)}
              queued={queuedSeason(season.seasonNumber)}
              unwatchedOnly={isUnwatchedOnly(season.seasonNumber)}
              expanded={openSeasons.has(season.seasonNumber)}
              marks={marks}
              onSelect={() => void toggleSeason(season.seasonNumber)}
              onFlipUnwatched={() =>
                setUnwatchedOnly((current) => ({ ...current, [season.seasonNumber]: !isUnwatchedOnly(season.seasonNumber) }))
              }
              onFlipExpanded={() => setOpenSeasons((open) => flipped(open, season.seasonNumber))}
              onToggleEpisode={(episode) => toggleEpisode(season.seasonNumber, episode)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
