import { PressArea } from "../../components/ui/press-area";
import { cn } from "../../lib/cn";
import { episodeKey } from "../../lib/episode-key";
import { episodeCode, fmtDuration, seasonEpisodeCode } from "../../lib/format";
import { episodeItemId } from "../../lib/item-ids";
import type { Episode } from "../../lib/types";
import { SeasonCheckBox } from "./season-check-box";

type EpisodeListProps = {
  tvdbId: number;
  episodes: readonly Episode[];
  /** Ids of the episodes the queue copies. */
  copied: ReadonlySet<number>;
  watchedEpisodes: ReadonlySet<string>;
  marks: Readonly<Record<string, boolean>>;
  onToggle: (episode: Episode) => void;
};

/** A season's episodes, each a checkbox that queues it alone. */
export function EpisodeList({ tvdbId, episodes, copied, watchedEpisodes, marks, onToggle }: EpisodeListProps) {
  return (
    <div role="group" aria-label="Episodes" className="flex flex-col gap-0.5 px-4 pb-3">
      {episodes.map((episode) => {
        const watched = watchedEpisodes.has(episodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber));
        const onDisk = !!marks[episodeItemId(episode)];
        const name = [
          `${seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber)} ${episode.title}`.trim(),
          watched && "watched",
          onDisk && "on disk",
        ];
        return (
          <PressArea
            key={episode.id}
            role="checkbox"
            aria-checked={copied.has(episode.id)}
            aria-label={name.filter(Boolean).join(", ")}
            onPress={() => onToggle(episode)}
            className="flex cursor-pointer items-center justify-between gap-2 rounded-sm border-b border-divider py-0.5 text-[10px] text-ink-5 transition-colors last:border-b-0 hover:bg-card"
          >
            <span className="flex min-w-0 items-center gap-1.5">
              <SeasonCheckBox state={copied.has(episode.id)} small />
              <span className="shrink-0">{episodeCode(episode.episodeNumber)}</span>
              {onDisk && <span className="shrink-0 text-green-dark">✓</span>}
              <span className={cn("truncate", watched ? "text-ink-6" : "text-ink-4")}>{episode.title}</span>
              {watched && <span className="shrink-0 text-[9px] text-ink-6">watched</span>}
            </span>
            {(episode.runtimeMinutes ?? 0) > 0 && (
              <span className="shrink-0 text-ink-6">{fmtDuration(episode.runtimeMinutes)}</span>
            )}
          </PressArea>
        );
      })}
    </div>
  );
}
