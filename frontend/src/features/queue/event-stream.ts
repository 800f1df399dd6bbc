import type { QueueEvent } from "../../lib/types";

export type ProgressStatus = "copying" | "verifying" | "done" | "skipped" | "error" | "stopped" | "interrupted";
/** A subtitle file an item could not copy, and the backend's reason. */
export type SubtitleFailure = { path: string; message: string };
export type ProgressEntry = {
  pct: number;
  status: ProgressStatus;
  message?: string;
  /** Bytes of the item's subtitle files dealt with so far, copied or there already. */
  subtitleBytes?: number;
  /** Its subtitle files that could not be copied, in the order they failed. */
  failedSubtitles?: readonly SubtitleFailure[];
};
export type ProgressMap = Readonly<Record<string, ProgressEntry>>;

/** What the items' bars cover, under their copy item ids: the bytes of each video and of its subtitle files. */
export type BarSizes = {
  video: Readonly<Record<string, number>>;
  subtitles: Readonly<Record<string, number>>;
};

const DATA_PREFIX = "data: ";

/**
 * Reads a run's progress stream: UTF-8 decoded across chunk borders, cut at
 * line feeds, and each "data: " line handed on as one event. Other lines are
 * ignored and an unfinished last line is dropped. A line that is not JSON, or
 * a failing read, rejects.
 */
export async function readEvents(
  body: ReadableStream<Uint8Array> | null,
  onEvent: (event: QueueEvent) => void,
): Promise<void> {
  if (!body) return;
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      buffer += decoder.decode(value, { stream: true });
      const lines = buffer.split("\n");
      buffer = lines.pop()!;
      for (const line of lines) {
        if (line.startsWith(DATA_PREFIX)) onEvent(JSON.parse(line.slice(DATA_PREFIX.length)) as QueueEvent);
      }
    }
  } catch (error) {
    // Let go of the response so the backend sees the run's reader gone and starts no further copy.
    reader.cancel().catch(() => {});
    throw error;
  }
}

/**
 * The percent of an item's bar once `videoPercent` of its video and
 * `subtitleBytes` of its subtitle files are done: the video's share of it is
 * its share of the item's bytes. Without sizes the video is the whole bar.
 */
function barPercent(sizes: BarSizes | undefined, id: string, videoPercent: number, subtitleBytes = 0): number {
  const video = sizes?.video[id] ?? 0;
  const whole = video + (sizes?.subtitles[id] ?? 0);
  if (whole === 0) return videoPercent;
  return Math.min(100, (video * videoPercent) / whole + (subtitleBytes * 100) / whole);
}

/** The progress map after one event; events of other kinds leave it as it is. */
export function applyEvent(progress: ProgressMap, event: QueueEvent, sizes?: BarSizes): ProgressMap {
  switch (event.type) {
    case "start":
      return { ...progress, [event.id]: { pct: 0, status: "copying" } };
    case "progress":
      return { ...progress, [event.id]: { pct: barPercent(sizes, event.id, event.percent), status: "copying" } };
    case "verify":
      return { ...progress, [event.id]: { pct: barPercent(sizes, event.id, event.percent), status: "verifying" } };
    case "subtitle": {
      // The video is there: its subtitle files come after it. Until the item's end it is still copying.
      const before = progress[event.id];
      const subtitleBytes = (before?.subtitleBytes ?? 0) + event.bytes;
      const failed = event.outcome === "error" ? [{ path: event.path, message: event.message }] : [];
      const failedSubtitles = [...(before?.failedSubtitles ?? []), ...failed];
      return {
        ...progress,
        [event.id]: {
          pct: barPercent(sizes, event.id, 100, subtitleBytes),
          status: "copying",
          subtitleBytes,
          ...(failedSubtitles.length > 0 && { failedSubtitles }),
        },
      };
    }
    case "done":
      return { ...progress, [event.id]: { pct: 100, status: "done" } };
    case "skipped":
      return { ...progress, [event.id]: { pct: 100, status: "skipped" } };
    case "error": {
      const failedSubtitles = progress[event.id]?.failedSubtitles;
      return {
        ...progress,
        [event.id]: { pct: 0, status: "error", message: event.message, ...(failedSubtitles && { failedSubtitles }) },
      };
    }
    default:
      return progress;
  }
}

/**
 * The progress map once a run has ended before its closing event: the
 * backend stops the copy under way, keeping its partial file for the next
 * run, so the item it was on shows where its bar stood, "stopped" by the
 * user's Abort or "interrupted" otherwise (a lost connection, a stream cut).
 */
export function endUnfinished(progress: ProgressMap, how: "stopped" | "interrupted"): ProgressMap {
  const entries = Object.entries(progress).map(([id, entry]) =>
    entry.status === "copying" || entry.status === "verifying" ? [id, { ...entry, status: how }] : [id, entry],
  );
  return Object.fromEntries(entries);
}
