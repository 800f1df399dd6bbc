import { afterEach, describe, expect, it, vi } from "vitest";
import type { Episode, Movie, QueuedSeason, SavedQueue } from "../../lib/types";
import { type ApiServer, type Route, sendJson, startApiServer } from "../../testing/api-server";
import { createAppStore } from "../app-store";
import { keepQueueSaved } from "../saved-queue";

const movie = (id: number, filePath = `/m/${id}.mkv`) => ({ id, title: `Film ${id}`, filePath, fileSizeBytes: 10 }) as Movie;
const episode = (id: number, seasonNumber: number) => ({ id, seriesId: 7, seasonNumber, episodeNumber: id % 100 }) as Episode;
const season = (seasonNumber: number, episodes: Episode[], seasonEpisodeCount = episodes.length): QueuedSeason => ({
  seriesId: 7,
  seriesTitle: "Example",
  tvdbId: 70,
  seasonNumber,
  unwatchedOnly: false,
  seasonEpisodeCount,
  episodes,
});

let server: ApiServer;
afterEach(() => server.close());

const puts = () => server.requests.filter((r) => r.method === "PUT").map((r) => JSON.parse(r.body) as SavedQueue);
const ids = (queue: SavedQueue) => [queue.movies.map((m) => m.id), queue.seasons.map((s) => [s.seasonNumber, s.episodes.map((e) => e.id)])];

async function serve(saved: SavedQueue, notice: string | null = null, episodes: Route = (res) => sendJson(res, [])) {
  server = await startApiServer({
    "GET /api/queue/saved": (res) => sendJson(res, { queue: saved, notice }),
    "PUT /api/queue/saved": (res) => {
      res.writeHead(204);
      res.end();
    },
    "GET /api/shows/7/episodes": episodes,
  });
}

describe("saved queue", () => {
  it("restores the queue, drops what the libraries no longer have with a notice, and saves each change", async () => {
    // Season 1 was taken whole and has a new episode now; of season 2, episode 202 was picked and is gone.
    const saved = { movies: [movie(1), movie(2)], seasons: [season(1, [episode(101, 1)]), season(2, [episode(202, 2)], 3)] };
    const now = [episode(101, 1), episode(102, 1), episode(201, 2), episode(203, 2)];
    await serve(saved, null, (res) => sendJson(res, now));
    const store = createAppStore();
    await keepQueueSaved(store);
    expect(ids(store.getState().queue)).toEqual([[1, 2], [[1, [101, 102]]]]);

    store.getState().setMovies([movie(1, "/m/upgraded.mkv"), movie(3)]);
    expect(store.getState().queue.movies.map((m) => [m.id, m.filePath])).toEqual([[1, "/m/upgraded.mkv"]]);
    expect(store.getState().queueNotices).toEqual([
      "No longer in Sonarr, dropped from the queue: Example S02E02",
      "No longer in Radarr, dropped from the queue: Film 2",
    ]);

    store.getState().addMovie(movie(3));
    store.getState().clearQueue();
    await vi.waitFor(() => expect(puts().at(-1)).toEqual({ movies: [], seasons: [] }));
    // One write at a time, the last change last.
    expect(puts().length).toBeLessThanOrEqual(4);
  });

  it("says why a saved queue could not be used, and keeps what the user did before it came", async () => {
    await serve({ movies: [movie(1)], seasons: [] }, "The saved queue could not be used, as it is not valid JSON");
    const store = createAppStore();
    const restoring = keepQueueSaved(store);
    store.getState().addMovie(movie(5));
    await restoring;
    expect(store.getState().queue.movies.map((m) => m.id)).toEqual([5]);
    expect(store.getState().queueNotices).toEqual(["The saved queue could not be used, as it is not valid JSON"]);
    await vi.waitFor(() => expect(puts().map(ids)).toEqual([[[5], []]]));
  });
});
