import { ProgressBar } from "../../components/ui/progress-bar";
import { episodeKey } from "../../lib/episode-key";
import { episodeCode, fmtDuration } from "../../lib/format";
import { episodeItemId } from "../../lib/item-ids";
import type { Episode } from "../../lib/types";

type SeasonDetailsProps = {
  tvdbId: number;
  episodes: readonly Episode[];
  unwatchedOnly: boolean;
  watchedEpisodes: ReadonlySet<string>;
  marks: Readonly<Record<string, boolean>>;
};

/** Watched counts and the episode list of a selected season whose episodes are loaded. */
export function SeasonDetails({ tvdbId, episodes, unwatchedOnly, watchedEpisodes, marks }: SeasonDetailsProps) {
  const isWatched = (episode: Episode) =>
    watchedEpisodes.has(episodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber));
  const watched = episodes.filter(isWatched).length;
  const listed = unwatchedOnly ? episodes.filter((episode) => !isWatched(episode)) : episodes;

  return (
    <div className="px-4 pb-3">
      <div className="mb-1 flex justify-between text-[10px] text-ink-5">
        <span>
          <span className="font-semibold text-accent-text">{listed.length}</span>
          {unwatchedOnly ? " unwatched episodes" : " total episodes"}
        </span>
        <span>{watched} watched</span>
      </div>
      <ProgressBar percent={(watched / episodes.length) * 100} className="mb-2" />
      <div className="flex flex-col gap-0.5">
        {listed.map((episode) => (
          <div
            key={episode.id}
            className="flex items-center justify-between border-b border-divider py-0.5 text-[10px] text-ink-5 last:border-b-0"
          >
            <span className="flex min-w-0 items-center gap-1">
              <span className="shrink-0">{episodeCode(episode.episodeNumber)}</span>
              {marks[episodeItemId(episode)] && <span className="shrink-0 text-green-dark">✓</span>}
              <span className="truncate text-ink-4">{episode.title}</span>
            </span>
            {(episode.runtimeMinutes ?? 0) > 0 && (
              <span className="ml-2 shrink-0 text-ink-6">{fmtDuration(episode.runtimeMinutes)}</span>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
