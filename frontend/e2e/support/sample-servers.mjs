// @ts-check
import path from "node:path";
import { startChild } from "./child-process.mjs";
import { SAMPLE_SERVERS_EXE } from "./locations.mjs";

export const SAMPLE_API_KEY = "e2e-api-key";
export const SAMPLE_PLEX_TOKEN = "e2e-plex-token";

/**
 * @typedef {object} SampleServers
 * @property {number} radarrPort
 * @property {number} sonarrPort
 * @property {number} plexPort
 * @property {string} mediaDir the library's video files: movies/ and tv/ below it, where the servers' paths map to
 * @property {() => Promise<void>} stop
 */

/**
 * @typedef {object} SampleServerOptions
 * @property {string} root folder for the library's files (media/) and, with `backendConfig`, the destination (drive/)
 * @property {number} [movies]
 * @property {number} [series]
 * @property {number} [seed]
 * @property {string} [backendConfig] where to write a backend config.json that points at these servers and their files
 * @property {boolean} [writeFiles] write the library's video files (default true; a benchmark of browsing needs none)
 */

/**
 * @param {string} output
 * @param {string} name
 */
const portOf = (output, name) => {
  const match = new RegExp(`^${name}\\s+http://127\\.0\\.0\\.1:(\\d+)$`, "m").exec(output);
  if (!match) throw new Error(`sample-servers printed no ${name} address:\n${output}`);
  return Number(match[1]);
};

/**
 * The sample Radarr, Sonarr and Plex over a seeded library whose files are written below `root`.
 * @param {SampleServerOptions} options
 * @returns {Promise<SampleServers>}
 */
export async function startSampleServers(options) {
  const mediaDir = path.join(options.root, "media");
  const args = [
    ["--movies", String(options.movies ?? 40)],
    ["--series", String(options.series ?? 12)],
    ["--seed", String(options.seed ?? 1)],
    ["--api-key", SAMPLE_API_KEY],
    ["--plex-token", SAMPLE_PLEX_TOKEN],
    ...(options.writeFiles === false ? [] : [["--files", mediaDir]]),
    ...(options.backendConfig
      ? [
          ["--backend-config", options.backendConfig],
          ["--destination", path.join(options.root, "drive")],
        ]
      : []),
  ].flat();
  const child = startChild(SAMPLE_SERVERS_EXE, args);
  try {
    const output = await child.waitFor(/^Ready$/m, 120_000);
    return {
      radarrPort: portOf(output, "Radarr"),
      sonarrPort: portOf(output, "Sonarr"),
      plexPort: portOf(output, "Plex"),
      mediaDir,
      stop: child.stop,
    };
  } catch (error) {
    await child.stop();
    throw error;
  }
}
