// Records exchanged with the backend, under the JSON keys it uses.

/** A port is a number as loaded, and the typed text once the user edits it. */
export type Port = number | string;

export type PlexConfig = { host: string; port: Port; token: string };
export type ServiceConfig = { host: string; port: Port; api_key: string; base_url: string };

export type StorageConfig = {
  movies_path: string;
  tv_path: string;
  preserve_structure: boolean;
  skip_existing: boolean;
  hide_watched_default: boolean;
  radarr_remote_prefix: string;
  radarr_local_prefix: string;
  sonarr_remote_prefix: string;
  sonarr_local_prefix: string;
  verify_copies: boolean;
  copy_subtitles: boolean;
};

export type AppConfig = {
  plex: PlexConfig;
  sonarr: ServiceConfig;
  radarr: ServiceConfig;
  storage: StorageConfig;
};

export type Tag = { id: number; label: string };

export type Movie = {
  id: number;
  title: string;
  year: number;
  tmdbId: number;
  genres?: string[];
  tags?: number[];
  filePath: string;
  fileSizeBytes: number;
  quality: string;
  posterUrl: string | null;
  /** The movie's folder on the server, below which Radarr keeps its subtitle files. */
  folderPath?: string;
};

export type Season = {
  seasonNumber: number;
  episodeFileCount: number;
  totalEpisodeCount: number;
  sizeOnDisk: number;
};

export type Series = {
  id: number;
  title: string;
  year?: number | null;
  tvdbId: number;
  genres?: string[];
  network?: string;
  sizeOnDisk?: number;
  posterUrl?: string | null;
  tags?: number[];
  runtimeMinutes?: number;
  seasons: Season[];
};

export type Episode = {
  id: number;
  seriesId: number;
  seasonNumber: number;
  episodeNumber: number;
  title: string;
  runtimeMinutes?: number;
  filePath: string;
  fileSizeBytes: number;
};

/**
 * Watched history: TMDB ids, and (TVDB id, season, episode) triples; with
 * why it is empty or incomplete, as a connection test says it.
 */
export type WatchedRecord = { movies: number[]; episodes: [number, number, number][]; error?: string | null };

export type ConnectionTestResult = { connected: boolean; error?: string };

export type DiskInfo = { totalBytes: number; usedBytes: number; freeBytes: number; path?: string };

/** A mounted file system this machine can copy to. */
export type Volume = { path: string; label: string; totalBytes: number; freeBytes: number; removable: boolean };

/** `subtitleCount`: the subtitle files that go with the video (the scan does not list them as files). */
export type ScanFile = { name: string; path?: string; relativePath: string; sizeBytes: number; subtitleCount?: number };
/** `partialFiles`: the partial copies of video files that stopped copies left, which the next copy goes on from. */
export type ScanResult = {
  fileCount: number;
  totalBytes: number;
  files: ScanFile[];
  path?: string;
  partialFiles?: ScanFile[];
  partialBytes?: number;
};

export type CopyItem = {
  id: string;
  label: string;
  src_path: string;
  dest_dir: string;
  relative_path: string;
  /** A movie's folder on the server (its `folderPath`), where Radarr's subtitle files lie. */
  movie_folder?: string;
};

export type QueueStartRequest = {
  items: CopyItem[];
  preserve_structure: boolean;
  skip_existing: boolean;
  radarr_remote_prefix: string;
  radarr_local_prefix: string;
  sonarr_remote_prefix: string;
  sonarr_local_prefix: string;
  /** Each copy is read back from the drive and compared before it is done (off when missing; a check ignores it). */
  verify_copies?: boolean;
  /** Each video's subtitle files go with it (on when missing). */
  copy_subtitles?: boolean;
};

/** The subtitle files that go with one item's video: how many, and their bytes. */
export type SubtitleFigures = { count: number; bytes: number };

export type QueueCheckResponse = {
  needed_bytes: number;
  skipped_bytes?: number;
  skipped_count: number;
  item_exists?: Record<string, boolean>;
  /** Per item id, for the items whose video has subtitle files, with `copy_subtitles` on. */
  item_subtitles?: Record<string, SubtitleFigures>;
  /** What a run would write for each item: 0 for one it skips, the rest of a copy that stopped part-way. */
  item_needed_bytes?: Record<string, number>;
};

/** One event of a queue run's progress stream. */
export type QueueEvent =
  | { type: "start"; id: string; label: string }
  | { type: "progress"; id: string; percent: number }
  | { type: "verify"; id: string; percent: number }
  /** A subtitle file of the item, after its video; `path` is below the video's folder. */
  | { type: "subtitle"; id: string; path: string; bytes: number; outcome: "done" | "skipped" }
  | { type: "subtitle"; id: string; path: string; bytes: number; outcome: "error"; message: string }
  | { type: "skipped"; id: string }
  | { type: "done"; id: string }
  | { type: "error"; id: string; message: string }
  | { type: "complete" };

/** A season as the Shows screen knew it when the user selected it for copying. */
export type QueuedSeason = {
  seriesId: number;
  seriesTitle: string;
  tvdbId: number;
  seasonNumber: number;
  unwatchedOnly: boolean;
  /** The season's episodes with files when it was selected; fewer `episodes` are a pick of them. */
  seasonEpisodeCount: number;
  episodes: Episode[];
};

/** The queue as the backend keeps it across restarts. */
export type SavedQueue = { movies: Movie[]; seasons: QueuedSeason[] };
export type SavedQueueAnswer = { queue: SavedQueue; notice?: string | null };
