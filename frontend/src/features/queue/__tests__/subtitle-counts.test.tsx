// @vitest-environment jsdom
import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Episode, Movie, QueueStartRequest } from "../../../lib/types";
import { type ApiServer, sendJson, startApiServer } from "../../../testing/api-server";
import { seasonSubtitleCount } from "../subtitle-totals";

const film = (id: number, title: string): Movie => ({
  id,
  title,
  year: 1995,
  tmdbId: 900 + id,
  filePath: `/movies/${title}/${title}.mkv`,
  fileSizeBytes: 1000,
  quality: "",
  posterUrl: null,
  folderPath: `/movies/${title}`,
});

const episode = (id: number, episodeNumber: number): Episode => ({
  id,
  seriesId: 9,
  seasonNumber: 1,
  episodeNumber,
  title: "",
  filePath: `/tv/Show/Season 01/e${id}.mkv`,
  fileSizeBytes: 100,
});

const season = (episodes: Episode[]) => ({
  seriesId: 9,
  seriesTitle: "Example",
  tvdbId: 77,
  seasonNumber: 1,
  unwatchedOnly: false,
  seasonEpisodeCount: episodes.length,
  episodes,
});

// What the check answers for each video's subtitle files ("ep-3" has none).
const itemSubtitles = {
  "movie-1": { count: 2, bytes: 90_000 },
  "movie-2": { count: 1, bytes: 40_000 },
  "ep-4": { count: 2, bytes: 50_000 },
  "ep-5": { count: 1, bytes: 20_000 },
};

describe("subtitle counts", () => {
  it("sums a season's episodes that have subtitle files", () => {
    expect(seasonSubtitleCount(season([episode(3, 1), episode(4, 2), episode(5, 3)]), itemSubtitles)).toBe(3);
    expect(seasonSubtitleCount(season([episode(3, 1)]), itemSubtitles)).toBe(0);
  });
});

describe("queue entries", () => {
  let server: ApiServer;
  beforeEach(async () => {
    vi.resetModules();
    server = await startApiServer({
      "POST /api/queue/check": (res) =>
        sendJson(res, { needed_bytes: 0, skipped_count: 0, item_exists: {}, item_subtitles: itemSubtitles }),
    });
  });
  afterEach(async () => {
    cleanup();
    await server.close();
  });

  it("show the subtitle files the check finds next to their size", async () => {
    const { QueuePanel } = await import("../queue-panel");
    const { appStore } = await import("../../../stores/app-store");
    appStore.getState().addMovie(film(1, "Heat"));
    appStore.getState().addMovie(film(2, "Ronin"));
    appStore.getState().addMovie(film(6, "Alien"));
    appStore.getState().addSeason(season([episode(3, 1), episode(4, 2), episode(5, 3)]));
    render(<QueuePanel />);

    const entry = (name: string) => screen.getByRole("listitem", { name });
    expect(await within(entry("Heat")).findByText("+2 subtitles")).toBeTruthy();
    expect(within(entry("Ronin")).getByText("+1 subtitle")).toBeTruthy();
    expect(within(entry("Alien")).queryByText(/subtitle/)).toBeNull();
    expect(within(entry("Example season 1")).getByText("+3 subtitles")).toBeTruthy();

    const request = JSON.parse(server.requests[0].body) as QueueStartRequest;
    expect(request.copy_subtitles).toBe(true);
    expect(request.items[0].movie_folder).toBe("/movies/Heat");
  });
});
