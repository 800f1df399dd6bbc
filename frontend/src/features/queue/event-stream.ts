import type { QueueEvent } from "../../lib/types";

export type ProgressStatus = "copying" | "verifying" | "done" | "skipped" | "error" | "stopped" | "interrupted";
export type ProgressEntry = { pct: number; status: ProgressStatus; message?: string };
export type ProgressMap = Readonly<Record<string, ProgressEntry>>;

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

/** The progress map after one event; events of other kinds leave it as it is. */
export function applyEvent(progress: ProgressMap, event: QueueEvent): ProgressMap {
  switch (event.type) {
    case "start":
      return { ...progress, [event.id]: { pct: 0, status: "copying" } };
    case "progress":
      return { ...progress, [event.id]: { pct: event.percent, status: "copying" } };
    case "verify":
      return { ...progress, [event.id]: { pct: event.percent, status: "verifying" } };
    case "done":
      return { ...progress, [event.id]: { pct: 100, status: "done" } };
    case "skipped":
      return { ...progress, [event.id]: { pct: 100, status: "skipped" } };
    case "error":
      return { ...progress, [event.id]: { pct: 0, status: "error", message: event.message } };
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
