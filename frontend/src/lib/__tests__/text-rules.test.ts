import { describe, expect, it } from "vitest";
import { compareCodeUnits, compareLocale } from "../compare";
import { diskState } from "../disk-state";
import { driveName, folderName } from "../paths";
import type { Episode } from "../types";

describe("text orders", () => {
  const words = ["beta", "Season 2", "alpha", "Season 10", "Alpha"];

  it("sorts by collation regardless of case, digits as text", () => {
    const sorted = [...words].sort(compareLocale);
    expect(sorted.indexOf("Season 10")).toBeLessThan(sorted.indexOf("Season 2"));
    expect(sorted.slice(0, 3).map((w) => w.toLowerCase())).toEqual(["alpha", "alpha", "beta"]);
  });

  it("sorts by code units with capitals first", () => {
    expect([...words].sort(compareCodeUnits)).toEqual(["Alpha", "Season 10", "Season 2", "alpha", "beta"]);
  });
});

describe("paths", () => {
  it.each([
    ["D:\\Films", "Films"],
    ["D:\\Films\\", "D:\\Films\\"],
    ["/media/usb/tv", "tv"],
    ["", "Not set"],
  ])("folder name of %j is %j", (path, name) => expect(folderName(path)).toBe(name));

  it.each([
    ["D:\\Films", "D"],
    ["\\\\nas\\media", "\\\\nas\\media"],
    ["/media/usb", "/media/usb"],
  ])("drive of %j is %j", (path, drive) => expect(driveName(path)).toBe(drive));
});

describe("disk state of episodes", () => {
  const episodes = [1, 2].map((id) => ({ id }) as Episode);
  it.each([
    [{}, "none"],
    [{ "ep-1": true, "ep-2": false }, "some"],
    [{ "ep-1": true, "ep-2": true }, "all"],
  ])("marks %j give %s", (marks, state) => expect(diskState(episodes, marks)).toBe(state));

  it("is none without episodes", () => expect(diskState([], { "ep-1": true })).toBe("none"));
});
