import { describe, expect, it } from "vitest";
import type { Episode, Series } from "../../../lib/types";
import { visibleShows, type ShowFilter } from "../filter-shows";
import { seasonMinutes, selectedSeasonCodes, seriesMeta, seriesMinutes } from "../series-info";

const series = (id: number, title: string, extra: Partial<Series> = {}) =>
  ({ id, title, tvdbId: id, seasons: [], ...extra }) as Series;

const shows = [
  series(1, "b show", { year: 2010, sizeOnDisk: 1e9, tags: [3] }),
  series(2, "A Show", { sizeOnDisk: 1e9 - 1 }),
  series(3, "c show", { year: 2010, sizeOnDisk: 5e10 }),
  series(4, "Île Señor", { year: 2001 }),
];

const all: ShowFilter = { search: "", tag: "", minSizeGb: "", sortKey: "title" };
const ids = (list: Series[]) => list.map((s) => s.id);

describe("series list", () => {
  it.each<[Partial<ShowFilter>, number[]]>([
    [{}, [2, 1, 3, 4]],
    [{ search: "SHOW" }, [2, 1, 3]],
    [{ search: "a " }, [2]],
    [{ search: "ile senor" }, [4]],
    [{ tag: "3" }, [1]],
    [{ minSizeGb: "1" }, [1, 3]],
    [{ minSizeGb: "50" }, [3]],
    [{ sortKey: "year" }, [1, 3, 4, 2]],
    [{ sortKey: "size" }, [3, 1, 2, 4]],
  ])("%j gives %j", (filter, expected) => {
    expect(ids(visibleShows(shows, { ...all, ...filter }))).toEqual(expected);
  });
});

describe("series details", () => {
  const seasons = [1, 2].map((n) => ({ seasonNumber: n, episodeFileCount: 3, totalEpisodeCount: 3, sizeOnDisk: 0 }));
  const show = series(9, "Nine", { runtimeMinutes: 40, seasons });
  const episodes = [{ runtimeMinutes: 50, seasonNumber: 1 }, { seasonNumber: 1 }, { seasonNumber: 0 }] as Episode[];

  it("estimates running time until episodes are loaded, and reads the same once they are", () => {
    expect(seriesMinutes(show, undefined)).toBe(240);
    const everyEpisode = seasons.flatMap((s) => [1, 2, 3].map(() => ({ seasonNumber: s.seasonNumber }) as Episode));
    expect(seriesMinutes(show, everyEpisode)).toBe(240);
    // Without a length of its own an episode takes the series' length; specials are not listed.
    expect(seriesMinutes(show, episodes)).toBe(90);
    expect(seriesMinutes(show, [])).toBe(0);
    expect(seasonMinutes(show, seasons[0], episodes.slice(0, 2))).toBe(90);
    expect(seasonMinutes(show, seasons[1], [])).toBe(120);
  });

  it.each<[Partial<Series>, number, string]>([
    [{ network: "HBO", year: 2011, seasons }, 125, "HBO · 2011 · 2 seasons · 2h 5m total"],
    [{ network: "HBO", year: null, seasons: seasons.slice(0, 1) }, 0, "HBO · 1 season"],
    [{ network: "", year: 2011, seasons }, 0, "2011 · 2 seasons"],
    [{ seasons }, 30, " · 2 seasons · 30m total"],
  ])("describes %j as %j", (fields, minutes, line) => {
    expect(seriesMeta(series(1, "x", fields), minutes)).toBe(line);
  });

  it("lists selected seasons in text order of their numbers", () => {
    expect(selectedSeasonCodes([1, 2, 10])).toBe("S01, S10, S02");
  });
});
