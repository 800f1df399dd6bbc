import { describe, expect, it } from "vitest";
import type { DiskInfo } from "../../../lib/types";
import { smallestUsable, usableSpace } from "../usable-space";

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
