import { testPlex, testRadarr, testSonarr } from "../../lib/api";
import type { Service } from "../../lib/server-failure";
import type { AppConfig, ConnectionTestResult } from "../../lib/types";

export type ConnectionSection = "plex" | "sonarr" | "radarr";

export type ConnectionField = {
  key: string;
  label: string;
  secret?: boolean;
  placeholder: string;
  hint?: string;
};

export type ConnectionCardFields = {
  section: ConnectionSection;
  service: Service;
  title: string;
  icon: string;
  subtitle: string;
  fields: readonly ConnectionField[];
  test: (config: AppConfig) => Promise<ConnectionTestResult>;
};

const HOST: ConnectionField = { key: "host", label: "Host / IP", placeholder: "192.168.1.x" };
const port = (placeholder: string): ConnectionField => ({ key: "port", label: "Port", placeholder });

/** Sonarr and Radarr are reached the same way: host, port, API key and an optional base URL. */
const serviceFields = (defaultPort: string, baseUrl: string): ConnectionField[] => [
  HOST,
  port(defaultPort),
  { key: "api_key", label: "API Key", secret: true, placeholder: "Settings → General → API Key" },
  { key: "base_url", label: "Base URL (optional)", placeholder: baseUrl },
];

export const CONNECTION_CARDS: readonly ConnectionCardFields[] = [
  {
    section: "plex",
    service: "Plex",
    title: "Plex Media Server",
    icon: "🎞",
    subtitle: "Watch history filtering",
    fields: [
      HOST,
      port("32400"),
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
    service: "Sonarr",
    title: "Sonarr",
    icon: "📺",
    subtitle: "TV show file paths",
    fields: serviceFields("8989", "/sonarr"),
    test: (config) => testSonarr(config.sonarr),
  },
  {
    section: "radarr",
    service: "Radarr",
    title: "Radarr",
    icon: "🎬",
    subtitle: "Movie file paths",
    fields: serviceFields("7878", "/radarr"),
    test: (config) => testRadarr(config.radarr),
  },
];
