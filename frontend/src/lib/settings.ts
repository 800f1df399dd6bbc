import type { AppConfig } from "./types";

export const DEFAULT_SETTINGS: AppConfig = {
  plex: { host: "", port: 32400, token: "" },
  sonarr: { host: "", port: 8989, api_key: "", base_url: "" },
  radarr: { host: "", port: 7878, api_key: "", base_url: "" },
  storage: {
    movies_path: "",
    tv_path: "",
    preserve_structure: true,
    skip_existing: true,
    hide_watched_default: true,
    radarr_remote_prefix: "",
    radarr_local_prefix: "",
    sonarr_remote_prefix: "",
    sonarr_local_prefix: "",
    verify_copies: false,
    copy_subtitles: true,
  },
};

/**
 * The backend's record over the defaults: the three connection sections are
 * taken whole, storage key by key so that a key the answer lacks keeps its default.
 */
export function mergeSettings(loaded: Partial<AppConfig>): AppConfig {
  return {
    plex: loaded.plex ?? DEFAULT_SETTINGS.plex,
    sonarr: loaded.sonarr ?? DEFAULT_SETTINGS.sonarr,
    radarr: loaded.radarr ?? DEFAULT_SETTINGS.radarr,
    storage: { ...DEFAULT_SETTINGS.storage, ...loaded.storage },
  };
}

/** What the user still has to fill in, in the order the setup banner lists it. */
export function missingSetup({ radarr, sonarr, plex, storage }: AppConfig): string[] {
  const missing: string[] = [];
  if (!radarr.host || !radarr.api_key) missing.push("Radarr host / API key");
  if (!sonarr.host || !sonarr.api_key) missing.push("Sonarr host / API key");
  if (!plex.host || !plex.token) missing.push("Plex host / token");
  if (!storage.movies_path) missing.push("Movies destination folder");
  if (!storage.tv_path) missing.push("TV destination folder");
  return missing;
}
