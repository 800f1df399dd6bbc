import type {
  AppConfig,
  ConnectionTestResult,
  DiskInfo,
  Episode,
  Movie,
  PlexConfig,
  QueueCheckResponse,
  QueueStartRequest,
  SavedQueue,
  SavedQueueAnswer,
  ScanResult,
  Series,
  ServiceConfig,
  Tag,
  Volume,
  WatchedRecord,
} from "./types";

const BASE = "/api";

type Method = "GET" | "POST" | "PUT";

/**
 * A request the backend refused: "GET /movies failed: 502", with the
 * answer's {"detail"} text (or its first few hundred characters) kept apart
 * for the UI to word.
 */
export class ApiError extends Error {
  constructor(
    readonly method: Method,
    readonly path: string,
    readonly status: number,
    readonly detail: string,
  ) {
    super(`${method} ${path} failed: ${status}`);
  }
}

async function detailOf(response: Response): Promise<string> {
  const text = await response.text().catch(() => "");
  try {
    const { detail } = JSON.parse(text) as { detail?: unknown };
    if (typeof detail === "string") return detail;
  } catch {
    // Not JSON: the text itself says what went wrong.
  }
  return text.slice(0, 300);
}

async function send(method: Method, path: string, body?: unknown): Promise<Response> {
  const init: RequestInit =
    method === "GET"
      ? { method }
      : { method, headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
  const response = await fetch(BASE + path, init);
  if (!response.ok) throw new ApiError(method, path, response.status, await detailOf(response));
  return response;
}

const get = async <T>(path: string) => (await (await send("GET", path)).json()) as T;
const post = async <T>(path: string, body: unknown) => (await (await send("POST", path, body)).json()) as T;

const refreshQuery = (refresh: boolean) => (refresh ? "?refresh=true" : "");

export const getMovies = (refresh = false) => get<Movie[]>(`/movies${refreshQuery(refresh)}`);
export const getMovieTags = () => get<Tag[]>("/movies/tags");
export const getShows = (refresh = false) => get<Series[]>(`/shows${refreshQuery(refresh)}`);
export const getShowTags = () => get<Tag[]>("/shows/tags");
export const getEpisodes = (seriesId: number) => get<Episode[]>(`/shows/${seriesId}/episodes`);
export const getWatched = () => get<WatchedRecord>("/plex/watched");
export const getSettings = () => get<Partial<AppConfig>>("/settings");

/** The answer is the stored record, which the caller does not need: the UI keeps its own. */
export async function saveSettings(config: AppConfig): Promise<void> {
  await send("POST", "/settings", config);
}

export const testRadarr = (section: ServiceConfig) =>
  post<ConnectionTestResult>("/settings/test/radarr", section);
export const testSonarr = (section: ServiceConfig) =>
  post<ConnectionTestResult>("/settings/test/sonarr", section);
export const testPlex = (section: PlexConfig) => post<ConnectionTestResult>("/settings/test/plex", section);

export const getDisk = (path: string) => get<DiskInfo>(`/storage/disk?path=${encodeURIComponent(path)}`);
export const scanDir = (path: string) => get<ScanResult>(`/storage/scan?path=${encodeURIComponent(path)}`);

export const getVolumes = () => get<Volume[]>("/storage/volumes");

/** Ejects the drive holding `path`; a refusal fails with the backend's own words ("The drive is in use; …"). */
export async function ejectVolume(path: string): Promise<void> {
  const response = await fetch(`${BASE}/storage/eject`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ path }),
  });
  if (response.ok) return;
  const detail: unknown = await response.json().then((body: { detail?: unknown }) => body.detail, () => undefined);
  throw new Error(typeof detail === "string" ? detail : `POST /storage/eject failed: ${response.status}`);
}

export const checkQueue = (request: QueueStartRequest) => post<QueueCheckResponse>("/queue/check", request);

export const getSavedQueue = () => get<SavedQueueAnswer>("/queue/saved");
export async function saveQueue(queue: SavedQueue): Promise<void> {
  await send("PUT", "/queue/saved", queue);
}

/**
 * Starts a run and hands back the open response: its body is the progress
 * stream, and its status is left to the stream reader.
 */
export const startQueue = (request: QueueStartRequest, abort: AbortController) =>
  fetch(`${BASE}/queue/start`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(request),
    signal: abort.signal,
  });
