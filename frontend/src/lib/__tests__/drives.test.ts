import { describe, expect, it } from "vitest";
import { driveLabel, removableDriveOf, volumeHolding } from "../drives";
import type { Volume } from "../types";

const volume = (path: string, removable: boolean, label = ""): Volume => ({
  path,
  label,
  totalBytes: 64e9,
  freeBytes: 32e9,
  removable,
});

const root = volume("/", false);
const stick = volume("/media/anna/USB", true, "USB");
const stick2 = volume("/media/anna/USB2", true);
const card = volume("E:\\", true, "CARD");

describe("drives", () => {
  it("finds the drive a folder lies on by the longest path above it", () => {
    const volumes = [root, stick, stick2, card];
    expect(volumeHolding("/media/anna/USB/Movies", volumes)).toBe(stick);
    expect(volumeHolding("/media/anna/USB", volumes)).toBe(stick);
    expect(volumeHolding("/media/anna/USB2/TV", volumes)).toBe(stick2);
    expect(volumeHolding("/home/anna", volumes)).toBe(root);
    expect(volumeHolding("e:/Movies", volumes)).toBe(card);
    expect(volumeHolding("relative", volumes)).toBeUndefined();
  });

  it("offers a drive to eject only when every folder lies on that one removable drive", () => {
    const volumes = [root, stick, stick2];
    expect(removableDriveOf(["/media/anna/USB/Movies", "/media/anna/USB/TV"], volumes)).toBe(stick);
    expect(removableDriveOf(["/media/anna/USB/Movies", "/media/anna/USB2/TV"], volumes)).toBeUndefined();
    expect(removableDriveOf(["/home/anna/Movies"], volumes)).toBeUndefined();
    expect(removableDriveOf([], volumes)).toBeUndefined();
  });

  it("names a drive by its label, else by the last part of its path", () => {
    expect(driveLabel(stick)).toBe("USB");
    expect(driveLabel(stick2)).toBe("USB2");
    expect(driveLabel(volume("F:\\", true))).toBe("F:");
    expect(driveLabel(root)).toBe("/");
  });
});
