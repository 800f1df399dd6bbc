import { describe, expect, it } from "vitest";
import { buildQueueRequest, episodeCheckRequest, itemSizes, queueSize } from "../copy-items";
import { episodeKey } from "../episode-key";
import { DEFAULT_SETTINGS } from "../settings";
import type { Episode, Movie, QueuedSeason } from "../types";

const storage = {
  ...DEFAULT_SETTINGS.storage,
  movies_path: "E:\\Movies",
  tv_path: "E:\\TV",
  skip_existing: false,
  sonarr_remote_prefix: "/data",
  sonarr_local_prefix: "\\\\nas\\data",
};

const movie = (id: number, filePath: string): Movie => ({
  id,
  title: `Film ${id}`,
  year: 2001,
  tmdbId: id,
  filePath,
  fileSizeBytes: 1000 * id,
  quality: "",
  posterUrl: null,
});

const episode = (id: number, seasonNumber: number, episodeNumber: number, filePath = `/data/tv/Show/S/e${id}.mkv`): Episode => ({
  id,
  seriesId: 9,
  seasonNumber,
  episodeNumber,
  title: "",
  filePath,
  fileSizeBytes: 100,
});

const season = (unwatchedOnly: boolean, episodes: Episode[]): QueuedSeason => ({
  seriesId: 9,
  seriesTitle: "Example",
  tvdbId: 77,
  seasonNumber: 1,
  unwatchedOnly,
  seasonEpisodeCount: episodes.length,
  episodes,
});

describe("copy items", () => {
  it.each([
    ["D:\\Media\\Movies\\Some Film (2001)\\Some Film (2001).mkv", "Some Film (2001)/Some Film (2001).mkv"],
    ["/data/movies/Heat (1995)/Heat.mkv", "Heat (1995)/Heat.mkv"],
    ["Heat.mkv", "Heat.mkv"],
  ])("a movie at %s keeps %s", (filePath, relativePath) => {
    const request = buildQueueRequest({ movies: [movie(3, filePath)], seasons: [] }, new Set(), storage);
    expect(request.items).toEqual([
      { id: "movie-3", label: "Film 3", src_path: filePath, dest_dir: "E:\\Movies", relative_path: relativePath },
    ]);
  });

  it.each([
    ["/data/tv/Show/Season 01/Show - S01E02.mkv", "Show/Season 01/Show - S01E02.mkv"],
    ["\\\\nas\\tv\\Show\\Season 01\\e.mkv", "Show/Season 01/e.mkv"],
    ["Season 01/e.mkv", "Season 01/e.mkv"],
  ])("an episode at %s keeps %s", (filePath, relativePath) => {
    const request = buildQueueRequest({ movies: [], seasons: [season(false, [episode(5, 1, 7, filePath)])] }, new Set(), storage);
    expect(request.items).toEqual([
      { id: "ep-5", label: "Example S01E07", src_path: filePath, dest_dir: "E:\\TV", relative_path: relativePath },
    ]);
  });

  it("puts movies first, carries the options and leaves watched episodes out of unwatched-only seasons", () => {
    const episodes = [1, 2, 3, 4, 5].map((n) => episode(n, 1, n));
    const watched = new Set([episodeKey(77, 1, 2), episodeKey(77, 1, 4), episodeKey(78, 1, 1)]);
    const selection = { movies: [movie(1, "a/b.mkv")], seasons: [season(true, episodes), { ...season(false, episodes), seasonNumber: 2 }] };
    const request = buildQueueRequest(selection, watched, storage);
    expect(request.items.map((item) => item.id)).toEqual(
      ["movie-1", "ep-1", "ep-3", "ep-5", "ep-1", "ep-2", "ep-3", "ep-4", "ep-5"],
    );
    expect(request).toMatchObject({
      preserve_structure: true,
      skip_existing: false,
      radarr_remote_prefix: "",
      sonarr_remote_prefix: "/data",
      sonarr_local_prefix: "\\\\nas\\data",
    });
    // The size counts what a run copies: not the watched episodes of an unwatched-only season.
    expect(queueSize(selection, watched)).toBe(1000 + 3 * 100 + 5 * 100);
    // Every item of the request has its file's size.
    const sizes = itemSizes(selection);
    expect(request.items.map((item) => sizes[item.id])).toEqual([1000, 100, 100, 100, 100, 100, 100, 100, 100]);
  });

  it("checks a series' episodes under their codes, always skipping existing, with the Sonarr map only", () => {
    const request = episodeCheckRequest([episode(8, 2, 3)], { ...storage, radarr_remote_prefix: "/m", radarr_local_prefix: "M:" });
    expect(request).toEqual({
      items: [{ id: "ep-8", label: "S02E03", src_path: "/data/tv/Show/S/e8.mkv", dest_dir: "E:\\TV", relative_path: "Show/S/e8.mkv" }],
      preserve_structure: true,
      skip_existing: true,
      radarr_remote_prefix: "",
      radarr_local_prefix: "",
      sonarr_remote_prefix: "/data",
      sonarr_local_prefix: "\\\\nas\\data",
      copy_subtitles: false,
    });
  });

  it("names a movie's folder for the subtitle files Radarr keeps there, and sends the subtitle switch", () => {
    const heat = { ...movie(4, "/data/movies/Heat (1995)/Heat.mkv"), folderPath: "/data/movies/Heat (1995)" };
    const selection = { movies: [heat], seasons: [] };
    const request = buildQueueRequest(selection, new Set(), storage);
    expect(request.items[0].movie_folder).toBe("/data/movies/Heat (1995)");
    expect(request.copy_subtitles).toBe(true);
    expect(buildQueueRequest(selection, new Set(), { ...storage, copy_subtitles: false }).copy_subtitles).toBe(false);
    const { copy_subtitles: _, ...older } = storage;
    expect(buildQueueRequest(selection, new Set(), older as typeof storage).copy_subtitles).toBe(true);
  });
});
