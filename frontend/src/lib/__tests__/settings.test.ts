import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, mergeSettings, missingSetup } from "../settings";
import type { AppConfig } from "../types";

const ALL_MISSING = [
  "Radarr host / API key",
  "Sonarr host / API key",
  "Plex host / token",
  "Movies destination folder",
  "TV destination folder",
];

describe("settings record", () => {
  it("takes connection sections whole and storage key by key", () => {
    const merged = mergeSettings({
      plex: { host: "nas" } as AppConfig["plex"],
      storage: { movies_path: "D:\\Films", hide_watched_default: false } as AppConfig["storage"],
    });
    expect(merged.plex).toEqual({ host: "nas" });
    expect(merged.sonarr).toEqual(DEFAULT_SETTINGS.sonarr);
    expect(merged.storage).toEqual({ ...DEFAULT_SETTINGS.storage, movies_path: "D:\\Films", hide_watched_default: false });
  });

  it("keeps a storage default that the answer lacks", () => {
    const storage = { ...DEFAULT_SETTINGS.storage } as Partial<AppConfig["storage"]>;
    delete storage.hide_watched_default;
    expect(mergeSettings({ storage } as Partial<AppConfig>).storage.hide_watched_default).toBe(true);
  });

  it("lists everything missing in order on a fresh install", () => {
    expect(missingSetup(DEFAULT_SETTINGS)).toEqual(ALL_MISSING);
  });

  it.each<[string, (c: AppConfig) => AppConfig, string[]]>([
    ["a Radarr host alone", (c) => ({ ...c, radarr: { ...c.radarr, host: "h" } }), ALL_MISSING],
    [
      "Radarr host and key",
      (c) => ({ ...c, radarr: { ...c.radarr, host: "h", api_key: "k" } }),
      ALL_MISSING.slice(1),
    ],
    [
      "Plex token alone",
      (c) => ({ ...c, plex: { ...c.plex, token: "t" } }),
      ALL_MISSING,
    ],
    [
      "both folders",
      (c) => ({ ...c, storage: { ...c.storage, movies_path: "m", tv_path: "t" } }),
      ALL_MISSING.slice(0, 3),
    ],
  ])("with %s filled in", (_, edit, expected) => {
    expect(missingSetup(edit(DEFAULT_SETTINGS))).toEqual(expected);
  });
});
