import { describe, expect, it } from "vitest";
import {
  episodeCode,
  fmtBytes,
  fmtDuration,
  fmtElapsed,
  fmtFileSize,
  fmtSeasonSize,
  fmtSize,
  fmtSpeed,
  fmtSubtitles,
  seasonCode,
} from "../format";

describe("size formatting", () => {
  it.each([
    [0, "0 B"],
    [999_999, "999999 B"],
    [1_000_000, "1.0 MB"],
    [1_250_000, "1.3 MB"],
    [1_150_000_000, "1.2 GB"],
    [1_149_999_999, "1.1 GB"],
    [999_999_999, "1000.0 MB"],
    [2e12, "2.0 TB"],
  ])("fmtBytes(%d) is %s", (bytes, text) => expect(fmtBytes(bytes)).toBe(text));

  it.each([
    [0, "0 MB"],
    [2_500_000, "3 MB"],
    [2_499_999, "2 MB"],
    [999_999_999, "1000 MB"],
    [1e9, "1.0 GB"],
    [1.25e9, "1.3 GB"],
    [1.5e12, "1.5 TB"],
    [-1e10, "-10000 MB"],
    [-2_500_000, "-3 MB"],
    [-100, "0 MB"],
  ])("fmtSize(%d) is %s", (bytes, text) => expect(fmtSize(bytes)).toBe(text));

  it.each([
    [999, "999 B"],
    [1500, "1.5 KB"],
    [557_056, "557.1 KB"],
    [1_500_000, "1.5 MB"],
    [4.3e9, "4.3 GB"],
  ])("fmtFileSize(%d) is %s", (bytes, text) => expect(fmtFileSize(bytes)).toBe(text));

  it.each([
    [2e12, "2000.0 GB"],
    [1e9, "1.0 GB"],
    [999_500_000, "1000 MB"],
    [0, "0 MB"],
  ])("fmtSeasonSize(%d) is %s", (bytes, text) => expect(fmtSeasonSize(bytes)).toBe(text));

  it.each([
    [0, "0.0 MB/s"],
    [4_250_000, "4.3 MB/s"],
    [9_949_999, "9.9 MB/s"],
    [9_999_999, "10.0 MB/s"],
    [10e6, "10 MB/s"],
    [112_500_000.4, "113 MB/s"],
    [1.25e9, "1250 MB/s"],
  ])("fmtSpeed(%d) is %s", (bytesPerSecond, text) => expect(fmtSpeed(bytesPerSecond)).toBe(text));

  it("keeps whole bytes exact beyond 2^53 / 10", () => {
    expect(fmtSize(8_999_950_000_000_000)).toBe("9000.0 TB");
  });
});

describe("durations and codes", () => {
  it.each([
    [undefined, ""],
    [0, ""],
    [59, "59m"],
    [60, "1h"],
    [61, "1h 1m"],
    [125, "2h 5m"],
  ])("fmtDuration(%s) is %j", (minutes, text) => expect(fmtDuration(minutes)).toBe(text));

  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m"],
    [151, "2m 31s"],
    [3599, "59m 59s"],
    [3600, "1h"],
    [3725, "1h 2m"],
    [90061, "25h 1m"],
  ])("fmtElapsed(%d) is %s", (seconds, text) => expect(fmtElapsed(seconds)).toBe(text));

  it.each([
    [1, "+1 subtitle"],
    [2, "+2 subtitles"],
    [12, "+12 subtitles"],
  ])("fmtSubtitles(%d) is %s", (count, text) => expect(fmtSubtitles(count)).toBe(text));

  it.each([
    [1, "S01", "E01"],
    [7, "S07", "E07"],
    [100, "S100", "E100"],
  ])("number %d gives %s and %s", (n, season, episode) => {
    expect(seasonCode(n)).toBe(season);
    expect(episodeCode(n)).toBe(episode);
  });
});
