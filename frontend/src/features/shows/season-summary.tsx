import { ProgressBar } from "../../components/ui/progress-bar";
import { isWholeSeason, seasonEpisodesToCopy } from "../../lib/copy-items";
import { episodeKey } from "../../lib/episode-key";
import type { Episode, QueuedSeason } from "../../lib/types";

type SeasonSummaryProps = {
  tvdbId: number;
  episodes: readonly Episode[];
  queued: QueuedSeason;
  unwatchedOnly: boolean;
  watchedEpisodes: ReadonlySet<string>;
};

/** A queued season's counts: what it copies, and how much of it was watched. */
export function SeasonSummary({ tvdbId, episodes, queued, unwatchedOnly, watchedEpisodes }: SeasonSummaryProps) {
  const watched = episodes.filter((episode) =>
    watchedEpisodes.has(episodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber)),
  ).length;
  const isPick = !isWholeSeason(queued, episodes);
  // The row's switch as it stands now, as before: the queued season keeps the state it was queued with.
  const counted = isPick ? queued.episodes.length : seasonEpisodesToCopy({ ...queued, unwatchedOnly }, watchedEpisodes).length;
  const what = isPick ? " picked episodes" : unwatchedOnly ? " unwatched episodes" : " total episodes";
  return (
    <div className="px-4 pb-3">
      <div className="mb-1 flex justify-between text-[10px] text-ink-5">
        <span>
          <span className="font-semibold text-accent-text">{counted}</span>
          {what}
        </span>
        <span>{watched} watched</span>
      </div>
      <ProgressBar percent={(watched / episodes.length) * 100} />
    </div>
  );
}
