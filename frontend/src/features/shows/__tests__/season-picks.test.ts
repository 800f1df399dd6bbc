import { describe, expect, it } from "vitest";
import { seasonEpisodesToCopy } from "../../../lib/copy-items";
import { episodeKey } from "../../../lib/episode-key";
import type { Episode, QueuedSeason, Series } from "../../../lib/types";
import { nextUnwatched, pickedSeason, toggledEpisode, wholeSeason } from "../season-picks";

const series = {
  id: 7,
  title: "Example",
  tvdbId: 70,
  seasons: [1, 2, 3].map((seasonNumber) => ({ seasonNumber, episodeFileCount: 3, totalEpisodeCount: 3, sizeOnDisk: 0 })),
} as Series;
const episode = (seasonNumber: number, episodeNumber: number) =>
  ({ id: seasonNumber * 100 + episodeNumber, seasonNumber, episodeNumber }) as Episode;
// Sonarr's order is not season order; season 0 holds specials and season 4 is not listed.
const episodes = [episode(2, 1), episode(2, 2), episode(1, 1), episode(1, 2), episode(1, 3), episode(0, 1), episode(3, 1), episode(4, 1)];
const watchedOf = (...codes: [number, number][]) => new Set(codes.map(([s, e]) => episodeKey(70, s, e)));
const copied = (seasons: readonly QueuedSeason[], watched: ReadonlySet<string> = new Set()) =>
  seasons.map((s) => [s.seasonNumber, seasonEpisodesToCopy(s, watched).map((e) => e.episodeNumber), s.seasonEpisodeCount]);

describe("next unwatched episodes", () => {
  it.each<[number, [number, number][], (string | number | number[])[][]]>([
    [3, [[1, 1]], [[1, [2, 3], 3], [2, [1], 2]]],
    [5, [[1, 1], [1, 3]], [[1, [2], 3], [2, [1, 2], 2], [3, [1], 1]]],
    [10, [], [[1, [1, 2, 3], 3], [2, [1, 2], 2], [3, [1], 1]]],
    [3, [[1, 1], [1, 2], [1, 3], [2, 1], [2, 2], [3, 1]], []],
  ])("next %i with %j watched", (count, watched, expected) => {
    expect(copied(nextUnwatched(series, episodes, watchedOf(...watched), count))).toEqual(expected);
  });

  it("queues picks that stay as they are when the watched state changes", () => {
    const [first] = nextUnwatched(series, episodes, watchedOf([1, 1]), 1);
    expect(first.unwatchedOnly).toBe(false);
    expect(copied([first], watchedOf([1, 1], [1, 2]))).toEqual([[1, [2], 3]]);
  });
});

describe("single episodes of a season", () => {
  const seasonOne = episodes.filter((e) => e.seasonNumber === 1);

  it("picks episodes one by one, a full pick being the whole season and an empty one nothing", () => {
    let queued: QueuedSeason | undefined;
    const tick = (n: number) => (queued = toggledEpisode(series, 1, seasonOne, queued, new Set(), seasonOne[n - 1]));
    tick(3);
    expect(copied([queued!])).toEqual([[1, [3], 3]]);
    tick(1);
    tick(2);
    expect(queued).toEqual(wholeSeason(series, 1, seasonOne, false));
    tick(2);
    tick(1);
    tick(3);
    expect(queued).toBeUndefined();
  });

  it("starts from what an unwatched-only season copies: ticking a watched episode adds just that one", () => {
    const watched = watchedOf([1, 1], [1, 2]);
    const whole = wholeSeason(series, 1, seasonOne, true);
    expect(copied([toggledEpisode(series, 1, seasonOne, whole, watched, seasonOne[0])!], watched)).toEqual([[1, [1, 3], 3]]);
    expect(toggledEpisode(series, 1, seasonOne, whole, watched, seasonOne[2])).toBeUndefined();
  });

  it("keeps the season's order whatever the order of the ticks", () => {
    expect(pickedSeason(series, 1, seasonOne, new Set([103, 101]))!.episodes.map((e) => e.episodeNumber)).toEqual([1, 3]);
  });
});
