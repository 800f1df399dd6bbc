import { describe, expect, it } from "vitest";
import type { ScanFile } from "../../../lib/types";
import { movieEntries, partialEntries, placeEpisode, tvEntries } from "../group-files";

const file = (relativePath: string, sizeBytes = 1): ScanFile => ({
  name: relativePath.split(/[\\/]/).at(-1)!,
  relativePath,
  sizeBytes,
});

describe("On Disk grouping", () => {
  it.each([
    ["Show Name - S02E05 - Title.mkv", { series: "Show Name", season: "Season 2" }],
    ["Part A - Part B - S01E01.mkv", { series: "Part A - Part B", season: "Season 1" }],
    ["  Spaced  - s00e01.mkv", { series: "Spaced", season: "Season 0" }],
    ["trailer.mkv", undefined],
    [" - S01E01.mkv", undefined],
    ["Show - S1E01.mkv", undefined],
    ["Show\\Season 1\\Extras\\clip.mkv", { series: "Show", season: "Season 1" }],
    ["Show/episode.mkv", { series: "Show", season: "Episodes" }],
  ])("places %j in %j", (relativePath, place) => {
    expect(placeEpisode(file(relativePath))).toEqual(place);
  });

  it("groups by series and season, sorted as text, files in scan order with summed sizes", () => {
    const groups = tvEntries([
      file("show b/Season 2/x.mkv", 2),
      file("Show A/Season 10/b.mkv", 3),
      file("Show A/Season 2/a.mkv", 4),
      file("Show A/Season 10/a.mkv", 5),
      file("trailer.mkv", 100),
    ]);
    expect(groups).toEqual([
      {
        name: "Show A",
        sizeBytes: 12,
        seasons: [
          { name: "Season 10", sizeBytes: 8, files: [{ name: "b.mkv", sizeBytes: 3 }, { name: "a.mkv", sizeBytes: 5 }] },
          { name: "Season 2", sizeBytes: 4, files: [{ name: "a.mkv", sizeBytes: 4 }] },
        ],
      },
      { name: "show b", sizeBytes: 2, seasons: [{ name: "Season 2", sizeBytes: 2, files: [{ name: "x.mkv", sizeBytes: 2 }] }] },
    ]);
  });

  it("keeps each video's subtitle count with it", () => {
    const withSubtitles = (relativePath: string, subtitleCount: number) => ({ ...file(relativePath, 5), subtitleCount });
    expect(movieEntries([withSubtitles("Heat (1995)/Heat.mkv", 2)])).toEqual([{ name: "Heat.mkv", sizeBytes: 5, subtitleCount: 2 }]);
    expect(tvEntries([withSubtitles("Show/Season 1/e1.mkv", 1)])[0].seasons[0].files).toEqual([
      { name: "e1.mkv", sizeBytes: 5, subtitleCount: 1 },
    ]);
  });

  it("lists movies of the same name from different folders side by side", () => {
    const entries = movieEntries([file("b/Same.mkv", 1), file("alpha.mkv", 2), file("a/Same.mkv", 3)]);
    expect(entries).toEqual([
      { name: "alpha.mkv", sizeBytes: 2 },
      { name: "Same.mkv", sizeBytes: 1 },
      { name: "Same.mkv", sizeBytes: 3 },
    ]);
  });

  it("names partial copies as their files will be named, by name", () => {
    expect(partialEntries([file("Show/Season 1/b.mkv.part", 7), file("Alien/Alien.MKV.part", 4)])).toEqual([
      { name: "Alien.MKV", sizeBytes: 4 },
      { name: "b.mkv", sizeBytes: 7 },
    ]);
  });
});
