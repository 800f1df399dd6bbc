import { describe, expect, it } from "vitest";
import type { CopyItem, DiskInfo } from "../../../lib/types";
import { ROOM_PER_FILE, fitToSpace } from "../copy-what-fits";
import { destinationSpace, smallestUsable, usableSpace, type DestinationSpace } from "../usable-space";

const free = (freeBytes: number): DiskInfo => ({ totalBytes: 1e12, usedBytes: 1e12 - freeBytes, freeBytes });

describe("usable space", () => {
  it.each([
    ["C:\\Movies", 100e9, 60e9],
    ["c:/movies", 100e9, 60e9],
    ["C:", 100e9, 100e9],
    ["C:\\TV", 30e9, -10e9],
    ["D:\\Movies", 100e9, 100e9],
    ["/media/usb", 100e9, 100e9],
  ])("%s with %d free leaves %d", (path, freeBytes, usable) => {
    expect(usableSpace(path, free(freeBytes))).toBe(usable);
  });

  it("is unknown without figures", () => expect(usableSpace("D:\\", undefined)).toBeUndefined());

  it.each<[(number | undefined)[], number | undefined]>([
    [[undefined, undefined], undefined],
    [[undefined, 5], 5],
    [[-10e9, 5e9], -10e9],
  ])("smallest of %j is %j", (spaces, smallest) => expect(smallestUsable(spaces)).toBe(smallest));
});

describe("copy what fits", () => {
  const item = (id: string, dest_dir: string): CopyItem => ({ id, label: id, src_path: "", dest_dir, relative_path: "" });
  const MiB = 1024 * 1024;
  const disk = (freeBytes: number, totalBytes = 64e9): DiskInfo => ({ totalBytes, usedBytes: totalBytes - freeBytes, freeBytes });
  const items = [item("movie-1", "/usb/Movies"), item("movie-2", "/usb/Movies"), item("ep-3", "/usb/TV"), item("ep-4", "/usb/TV")];
  const needed = { "movie-1": 10 * MiB, "movie-2": 30 * MiB, "ep-3": 5 * MiB, "ep-4": 0 };
  const fitting = (destinations: DestinationSpace[], list = items) =>
    fitToSpace(list, needed, destinations).fitting.map((i) => i.id);

  it("takes the items in queue order that fit, a later smaller one too, each with room for its folders", () => {
    const usb = disk(20 * MiB);
    expect(fitting([destinationSpace("/usb/Movies", usb), destinationSpace("/usb/TV", usb)])).toEqual(["movie-1", "ep-3", "ep-4"]);
    // Exactly their bytes and the room kept aside fit; a byte less does not.
    const both = (free: number) => [destinationSpace("/usb/Movies", disk(free)), destinationSpace("/usb/TV", disk(free))];
    expect(fitting(both(15 * MiB + 2 * ROOM_PER_FILE))).toEqual(["movie-1", "ep-3", "ep-4"]);
    expect(fitting(both(15 * MiB + 2 * ROOM_PER_FILE - 1))).toEqual(["movie-1", "ep-4"]);
  });

  it("gives each drive its own space, the system drive less its reserve, and lets through what has no figures", () => {
    expect(fitting([destinationSpace("/usb/Movies", disk(11 * MiB)), destinationSpace("/usb/TV", disk(6 * MiB, 32e9))])).toEqual([
      "movie-1",
      "ep-3",
      "ep-4",
    ]);
    const onC = items.map((i) => (i.id.startsWith("movie-") ? { ...i, dest_dir: "C:\\Movies" } : i));
    const systemDrive = disk(40e9 + 20 * MiB);
    expect(fitting([destinationSpace("C:\\Movies", systemDrive), destinationSpace("/usb/TV", undefined)], onC)).toEqual([
      "movie-1",
      "ep-3",
      "ep-4",
    ]);
  });
});
