import { DiskMark } from "../../components/ui/disk-mark";
import { Poster } from "../../components/ui/poster";
import { PressArea } from "../../components/ui/press-area";
import { cn } from "../../lib/cn";
import { diskState } from "../../lib/disk-state";
import { fmtDuration, fmtSeasonSize } from "../../lib/format";
import type { Episode, Season, Series } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { SeasonDetails } from "./season-details";
import { seasonMinutes } from "./series-info";
import { UnwatchedSwitch } from "./unwatched-switch";

type SeasonRowProps = {
  series: Series;
  season: Season;
  /** The season's episodes from the loaded list, empty when none are loaded. */
  episodes: readonly Episode[];
  queued: boolean;
  unwatchedOnly: boolean;
  marks: Readonly<Record<string, boolean>>;
  onSelect: () => void;
  onFlipUnwatched: () => void;
};

function CheckBox({ checked }: { checked: boolean }) {
  return (
    <span
      className={cn(
        "flex h-5 w-5 shrink-0 items-center justify-center rounded-md border-2 transition-colors",
        checked ? "border-accent bg-accent text-xs text-ink-0" : "border-ink-6",
      )}
    >
      {checked && "✓"}
    </span>
  );
}

export function SeasonRow(props: SeasonRowProps) {
  const { series, season, episodes, queued, unwatchedOnly, marks, onSelect, onFlipUnwatched } = props;
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const minutes = seasonMinutes(series, season, episodes);

  return (
    <div
      className={cn(
        "overflow-hidden rounded-lg border-[1.5px] bg-panel transition-colors",
        queued ? "border-accent" : "border-divider",
      )}
    >
      <PressArea
        onPress={onSelect}
        aria-pressed={queued}
        className="flex cursor-pointer items-center gap-3 px-4 py-3 transition-colors hover:bg-card"
      >
        <CheckBox checked={queued} />
        <Poster url={series.posterUrl} alt={series.title} fallback="📺" className="h-[54px] w-9 rounded-sm text-base" />
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1.5 text-sm font-semibold">
            Season {season.seasonNumber}
            <DiskMark state={diskState(episodes, marks)} />
          </div>
          <div className="text-[11px] text-ink-4">
            {season.episodeFileCount} episodes · {fmtSeasonSize(season.sizeOnDisk)}
            {minutes > 0 && ` · ${fmtDuration(minutes)}`}
          </div>
        </div>
        <UnwatchedSwitch on={unwatchedOnly} onFlip={onFlipUnwatched} />
      </PressArea>
      {queued && episodes.length > 0 && (
        <SeasonDetails
          tvdbId={series.tvdbId}
          episodes={episodes}
          unwatchedOnly={unwatchedOnly}
          watchedEpisodes={watchedEpisodes}
          marks={marks}
        />
      )}
    </div>
  );
}
