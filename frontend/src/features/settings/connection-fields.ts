import { testPlex, testRadarr, testSonarr } from "../../lib/api";
import type { AppConfig, ConnectionTestResult } from "../../lib/types";

export type ConnectionSection = "plex" | "sonarr" | "radarr";

export type ConnectionField = {
  key: string;
  label: string;
  secret?: boolean;
  placeholder: string;
  hint?: string;
};

export type ConnectionCardSpec = {
  section: ConnectionSection;
  title: string;
  icon: string;
  subtitle: string;
  fields: readonly ConnectionField[];
  test: (config: AppConfig) => Promise<ConnectionTestResult>;
};

const HOST: ConnectionField = { key: "host", label: "Host / IP", placeholder: "192.168.1.x" };
const API_KEY: ConnectionField = {
  key: "api_key",
  label: "API Key",
  secret: true,
  placeholder: "Settings → General → API Key",
};

export const CONNECTION_CARDS: readonly ConnectionCardSpec[] = [
  {
    section: "plex",
    title: "Plex Media Server",
    icon: "🎞",
    subtitle: "Watch history filtering",
    fields: [
      HOST,
      { key: "port", label: "Port", placeholder: "32400" },
      {
        key: "token",
        label: "Plex Token",
        secret: true,
        placeholder: "Your X-Plex-Token",
        hint: "Plex Web → play any item → devtools Network tab → look for X-Plex-Token query param",
      },
    ],
    test: (config) => testPlex(config.plex),
  },
  {
    section: "sonarr",
    title: "Sonarr",
    icon: "📺",
    subtitle: "TV show file paths",
    fields: [
      HOST,
      { key: "port", label: "Port", placeholder: "8989" },
      API_KEY,
      { key: "base_url", label: "Base URL (optional)", placeholder: "/sonarr" },
    ],
    test: (config) => testSonarr(config.sonarr),
  },
  {
    section: "radarr",
    title: "Radarr",
    icon: "🎬",
    subtitle: "Movie file paths",
    fields: [
      HOST,
      { key: "port", label: "Port", placeholder: "7878" },
      API_KEY,
      { key: "base_url", label: "Base URL (optional)", placeholder: "/radarr" },
    ],
    test: (config) => testRadarr(config.radarr),
  },
];
