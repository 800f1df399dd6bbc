import { SubtitleCount } from "../../components/ui/subtitle-count";
import { cn } from "../../lib/cn";
import { seasonEpisodeTotal, seasonEpisodesToCopy, seasonSize } from "../../lib/copy-items";
import { diskState } from "../../lib/disk-state";
import { episodeCode, fmtSize } from "../../lib/format";
import { episodeItemId } from "../../lib/item-ids";
import type { Episode, QueuedSeason } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import type { ProgressEntry, ProgressMap } from "./event-stream";
import { ItemProgress, StatusWord } from "./item-progress";
import { RemoveButton } from "./remove-button";

type QueueSeasonEntryProps = {
  season: QueuedSeason;
  marks: Readonly<Record<string, boolean>>;
  subtitleCount: number;
  progress: ProgressMap;
};

function EpisodeLine({ episode, onDisk, entry }: { episode: Episode; onDisk: boolean; entry?: ProgressEntry }) {
  return (
    <div className="mt-1">
      <div className="mb-0.5 flex justify-between text-[9px]">
        <span className="text-ink-5">{episodeCode(episode.episodeNumber)}</span>
        {entry ? <StatusWord status={entry.status} /> : onDisk && <span className="text-green-dark">✓ on disk</span>}
      </div>
      {entry && <ItemProgress entry={entry} />}
    </div>
  );
}

/**
 * A queued season, counted by what a run copies: its picked episodes, or
 * its unwatched ones when it is unwatched only.
 */
export function QueueSeasonEntry({ season, marks, subtitleCount, progress }: QueueSeasonEntryProps) {
  const removeSeason = useAppStore((s) => s.removeSeason);
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const copied = seasonEpisodesToCopy(season, watchedEpisodes);
  const total = seasonEpisodeTotal(season);
  const state = diskState(copied, marks);
  const onDiskCount = copied.filter((episode) => marks[episodeItemId(episode)]).length;
  const size = fmtSize(seasonSize(season, watchedEpisodes));

  return (
    <div
      role="listitem"
      aria-label={`${season.seriesTitle} season ${season.seasonNumber}`}
      className={cn(
        "rounded-lg p-3",
        state === "all" && "border border-green-deep bg-on-disk",
        state === "some" && "border border-partly-on-disk bg-card",
        state === "none" && "bg-card",
      )}
    >
      <div className="mb-1.5 flex items-center gap-2">
        <span className="text-base">📺</span>
        <span className="min-w-0 flex-1 truncate text-xs font-semibold">{season.seriesTitle}</span>
        <RemoveButton
          label={`Remove ${season.seriesTitle} season ${season.seasonNumber}`}
          onClick={() => removeSeason(season.seriesId, season.seasonNumber)}
        />
      </div>
      <div className="flex justify-between gap-2 rounded-sm bg-panel px-2 py-1.5 text-[10px] text-ink-4">
        <span className="min-w-0">
          Season {season.seasonNumber} {season.unwatchedOnly && "· unwatched only"}
          <SubtitleCount count={subtitleCount} className="ml-1.5" />
        </span>
        {state === "all" && <span className="shrink-0 text-green">✓ all on disk</span>}
        {state === "some" && (
          <span className="shrink-0 text-green-dark">
            {onDiskCount}/{copied.length} on disk
          </span>
        )}
        {state === "none" && <span className="shrink-0 text-accent-text">{copied.length} eps</span>}
      </div>
      {copied.length < total && (
        <div className="mt-1 text-[10px] text-ink-5">
          {copied.length} of {total} episodes · {size}
        </div>
      )}
      {season.episodes.map((episode) => {
        const id = episodeItemId(episode);
        if (!progress[id] && !marks[id]) return null;
        return <EpisodeLine key={episode.id} episode={episode} onDisk={!!marks[id]} entry={progress[id]} />;
      })}
    </div>
  );
}
