import { getEpisodes, getSavedQueue, saveQueue } from "../lib/api";
import { isWholeSeason } from "../lib/copy-items";
import { seasonEpisodeCode } from "../lib/format";
import type { Episode, Movie, QueuedSeason, SavedQueue } from "../lib/types";
import { appStore, type AppStore } from "./app-store";

// The queue outlives a reload and a restart: the backend keeps it beside the
// settings. It is read once at start and written after every change, one
// write at a time, the last change last. What the libraries no longer have is
// dropped with a notice: movies once the movie list is loaded, episodes once
// their series' episodes are read again after a restore.

type Store = { getState: () => AppStore; subscribe: (listener: (state: AppStore, previous: AppStore) => void) => () => void };

/** What changed in a movie's record that a copy depends on. */
const sameFile = (a: Movie, b: Movie) =>
  a.filePath === b.filePath && a.folderPath === b.folderPath && a.fileSizeBytes === b.fileSizeBytes && a.title === b.title;

/** The queued movies as the loaded list has them; those it lacks are dropped. */
function reconcileMovies(store: Store) {
  const { queue, movies, moviesLoaded, queueRestored, queueNoticeRaised } = store.getState();
  if (!moviesLoaded || queue.movies.length === 0) return;
  const byId = new Map(movies.map((movie) => [movie.id, movie]));
  const kept = queue.movies.flatMap((queued) => {
    const listed = byId.get(queued.id);
    if (!listed) return [];
    return [sameFile(listed, queued) ? queued : listed];
  });
  const dropped = queue.movies.filter((queued) => !byId.has(queued.id));
  if (dropped.length > 0)
    queueNoticeRaised(`No longer in Radarr, dropped from the queue: ${dropped.map((m) => m.title).join(", ")}`);
  if (dropped.length > 0 || kept.some((movie, i) => movie !== queue.movies[i])) queueRestored({ ...queue, movies: kept });
}

/** A restored season with its series' episodes as Sonarr lists them now; undefined when none of it is left. */
function refreshedSeason(season: QueuedSeason, episodes: readonly Episode[]): QueuedSeason | undefined {
  const current = episodes.filter((episode) => episode.seasonNumber === season.seasonNumber);
  const queuedIds = new Set(season.episodes.map((episode) => episode.id));
  const kept = isWholeSeason(season) ? current : current.filter((episode) => queuedIds.has(episode.id));
  if (kept.length === 0) return undefined;
  return { ...season, seasonEpisodeCount: current.length, episodes: kept };
}

/** Reads each restored series' episodes again; a series Sonarr cannot be asked about keeps what was saved. */
async function refreshSeasons(store: Store, restored: readonly QueuedSeason[]) {
  const seriesIds = [...new Set(restored.map((season) => season.seriesId))];
  await Promise.all(
    seriesIds.map(async (seriesId) => {
      let episodes: Episode[];
      try {
        episodes = await getEpisodes(seriesId);
      } catch {
        return;
      }
      const { queue, queueRestored, queueNoticeRaised } = store.getState();
      const gone: string[] = [];
      const seasons = queue.seasons.flatMap((season) => {
        if (season.seriesId !== seriesId) return [season];
        const refreshed = refreshedSeason(season, episodes);
        if (isWholeSeason(season)) {
          if (!refreshed) gone.push(`${season.seriesTitle} season ${season.seasonNumber}`);
        } else {
          const kept = new Set(refreshed?.episodes.map((episode) => episode.id));
          for (const episode of season.episodes.filter((e) => !kept.has(e.id)))
            gone.push(`${season.seriesTitle} ${seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber)}`);
        }
        return refreshed ? [refreshed] : [];
      });
      queueRestored({ ...queue, seasons });
      if (gone.length > 0) queueNoticeRaised(`No longer in Sonarr, dropped from the queue: ${gone.join(", ")}`);
    }),
  );
}

/** A saved season of an earlier version knows no episode count of its own. */
const withCounts = (queue: SavedQueue): SavedQueue => ({
  ...queue,
  seasons: queue.seasons.map((season) => ({
    ...season,
    seasonEpisodeCount: Math.max(season.seasonEpisodeCount ?? 0, season.episodes.length),
  })),
});

/** Restores the saved queue, unless the user changed the queue before it came, and saves every change from then on. */
export async function keepQueueSaved(store: Store = appStore): Promise<void> {
  let restoring = true;
  let changedMeanwhile = false;
  let writing: Promise<void> | undefined;
  let again = false;
  const save = () => {
    if (writing) {
      again = true;
      return;
    }
    writing = (async () => {
      do {
        again = false;
        try {
          await saveQueue(store.getState().queue);
        } catch (error) {
          console.warn("Saving the queue failed", error);
        }
      } while (again);
      writing = undefined;
    })();
  };
  store.subscribe((state, previous) => {
    if (state.movies !== previous.movies) reconcileMovies(store);
    if (state.queue === previous.queue) return;
    if (restoring) changedMeanwhile = true;
    else save();
  });

  let saved: SavedQueue | undefined;
  try {
    const answer = await getSavedQueue();
    if (answer.notice) store.getState().queueNoticeRaised(answer.notice);
    saved = withCounts(answer.queue);
  } catch (error) {
    console.warn("The saved queue could not be read", error);
  }
  restoring = false;
  if (changedMeanwhile || !saved || (saved.movies.length === 0 && saved.seasons.length === 0)) {
    if (changedMeanwhile) save();
    return;
  }
  store.getState().queueRestored(saved);
  reconcileMovies(store);
  await refreshSeasons(store, saved.seasons);
}
