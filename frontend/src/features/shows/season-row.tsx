import { DiskMark } from "../../components/ui/disk-mark";
import { Poster } from "../../components/ui/poster";
import { PressArea } from "../../components/ui/press-area";
import { cn } from "../../lib/cn";
import { isWholeSeason, seasonEpisodesToCopy } from "../../lib/copy-items";
import { diskState } from "../../lib/disk-state";
import { fmtDuration, fmtSeasonSize } from "../../lib/format";
import type { Episode, QueuedSeason, Season, Series } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { EpisodeList } from "./episode-list";
import { SeasonCheckBox, type CheckState } from "./season-check-box";
import { SeasonSummary } from "./season-summary";
import { seasonMinutes } from "./series-info";
import { UnwatchedSwitch } from "./unwatched-switch";

type SeasonRowProps = {
  series: Series;
  season: Season;
  /** The season's episodes from the loaded list, empty when none are loaded. */
  episodes: readonly Episode[];
  queued: QueuedSeason | undefined;
  unwatchedOnly: boolean;
  expanded: boolean;
  marks: Readonly<Record<string, boolean>>;
  onSelect: () => void;
  onFlipUnwatched: () => void;
  onFlipExpanded: () => void;
  onToggleEpisode: (episode: Episode) => void;
};

/** Ticked when queued whole, half ticked when some of its episodes are picked. */
const checkState = (queued: QueuedSeason | undefined, episodes: readonly Episode[]): CheckState =>
  !queued ? false : isWholeSeason(queued, episodes) || "mixed";

function ExpandButton({ seasonNumber, expanded, onFlip }: { seasonNumber: number; expanded: boolean; onFlip: () => void }) {
  return (
    <button
      type="button"
      aria-expanded={expanded}
      aria-label={`Episodes of season ${seasonNumber}`}
      title={expanded ? "Hide the episodes" : "Pick single episodes"}
      onClick={onFlip}
      className="shrink-0 rounded-md px-2 py-1 text-xs text-ink-4 transition-colors hover:bg-well-hover hover:text-ink-2"
    >
      <span className={cn("inline-block transition-transform", expanded && "rotate-90")}>▸</span>
    </button>
  );
}

export function SeasonRow(props: SeasonRowProps) {
  const { series, season, episodes, queued, unwatchedOnly, expanded, marks } = props;
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const minutes = seasonMinutes(series, season, episodes);
  const copied = new Set(queued ? seasonEpisodesToCopy(queued, watchedEpisodes).map((episode) => episode.id) : []);

  return (
    <div
      role="group"
      aria-label={`Season ${season.seasonNumber}`}
      className={cn(
        "overflow-hidden rounded-lg border-[1.5px] bg-panel transition-colors",
        queued ? "border-accent" : "border-divider",
      )}
    >
      <div className="flex items-center gap-3 px-4 py-3 transition-colors hover:bg-card">
        <PressArea
          role="checkbox"
          aria-checked={checkState(queued, episodes)}
          onPress={props.onSelect}
          className="flex min-w-0 flex-1 cursor-pointer items-center gap-3"
        >
          <SeasonCheckBox state={checkState(queued, episodes)} />
          <Poster url={series.posterUrl} alt="" fallback="📺" className="h-[54px] w-9 rounded-sm text-base" />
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
        </PressArea>
        <UnwatchedSwitch on={unwatchedOnly} onFlip={props.onFlipUnwatched} />
        <ExpandButton seasonNumber={season.seasonNumber} expanded={expanded} onFlip={props.onFlipExpanded} />
      </div>
      {queued && episodes.length > 0 && (
        <SeasonSummary
          tvdbId={series.tvdbId}
          episodes={episodes}
          queued={queued}
          unwatchedOnly={unwatchedOnly}
          watchedEpisodes={watchedEpisodes}
        />
      )}
      {expanded && (
        <EpisodeList
          tvdbId={series.tvdbId}
          episodes={episodes}
          copied={copied}
          watchedEpisodes={watchedEpisodes}
          marks={marks}
          onToggle={props.onToggleEpisode}
        />
      )}
    </div>
  );
}
