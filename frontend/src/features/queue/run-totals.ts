import { fmtElapsed, fmtSize, fmtSubtitles } from "../../lib/format";
import type { QueueEvent } from "../../lib/types";

// The whole run at a glance, worked out from the sizes of its files and the
// events of its stream. Times are milliseconds of one monotonic clock.

/** The size of each file of a run, under its copy item id. */
export type ItemSizes = Readonly<Record<string, number>>;

/** How a run ended: with its closing event, by the user's Abort, or cut off otherwise. */
export type RunEnd = "complete" | "stopped" | "interrupted";

type Sample = { at: number; bytes: number };

export type RunTotals = {
  /** Of each item's video. */
  sizes: ItemSizes;
  /** Of each item's subtitle files, as the check before the run found them. */
  subtitleSizes: ItemSizes;
  /** What the run has to write of each item, as the check before it found: less for a copy it goes on with. */
  needed: ItemSizes | undefined;
  totalBytes: number;
  /** Bytes of the items that ended, copied, skipped or failed: they count as done at once. */
  finishedBytes: number;
  /** The item under way, how many of its bytes are written, and of those its subtitle files'. */
  current: { id: string; bytes: number; subtitleBytes: number } | null;
  /** Bytes written so far (skipped files move none), sampled whenever the figure grows, for the speed. */
  samples: readonly Sample[];
  copied: number;
  skipped: number;
  failed: number;
  /** Subtitle files copied. */
  subtitlesCopied: number;
  /** Bytes this run wrote of the files it copied. */
  copiedBytes: number;
  startedAt: number;
  completed: boolean;
  end: { at: number; how: RunEnd } | null;
};

/** The speed is the rate over about this stretch of the latest samples. */
const SPEED_WINDOW_MS = 5000;
/** Before this much of the run has passed, or over a shorter stretch, the rate says little. */
const WARM_UP_MS = 2000;
const MIN_SPAN_MS = 1000;

export function startTotals(
  itemIds: readonly string[],
  sizes: ItemSizes,
  now: number,
  needed?: ItemSizes,
  subtitleSizes: ItemSizes = {},
): RunTotals {
  return {
    sizes,
    subtitleSizes,
    needed,
    totalBytes: itemIds.reduce((sum, id) => sum + (sizes[id] ?? 0) + (subtitleSizes[id] ?? 0), 0),
    finishedBytes: 0,
    current: null,
    samples: [{ at: now, bytes: 0 }],
    copied: 0,
    skipped: 0,
    failed: 0,
    subtitlesCopied: 0,
    copiedBytes: 0,
    startedAt: now,
    completed: false,
    end: null,
  };
}

/** Keeps the samples of the window, one before it, and never fewer than the last two. */
function pruned(samples: Sample[]): Sample[] {
  const cutoff = samples[samples.length - 1].at - SPEED_WINDOW_MS;
  let first = 0;
  while (first < samples.length - 2 && samples[first + 1].at <= cutoff) first += 1;
  return samples.slice(first);
}

/** The bytes of the item `id`: its video's and its subtitle files'. */
const itemSize = (totals: RunTotals, id: string) => (totals.sizes[id] ?? 0) + (totals.subtitleSizes[id] ?? 0);

/** What the run writes of the item `id` of `size`: less for a copy it goes on with. */
const toWrite = (totals: RunTotals, id: string, size: number) => totals.needed?.[id] ?? size;

/** Of an item of `size`, what lay at its destination before the run. */
const alreadyThere = (totals: RunTotals, id: string, size: number) => Math.max(0, size - toWrite(totals, id, size));

/**
 * The item `id` has `bytes` written, `subtitleBytes` of them its subtitle
 * files'; only growth counts, so that a repeated or late report moves nothing back.
 */
function written(totals: RunTotals, id: string, bytes: number, now: number, subtitleBytes?: number): RunTotals {
  const before = totals.current?.id === id ? totals.current : { id, bytes: 0, subtitleBytes: 0 };
  const current = { id, bytes: Math.max(bytes, before.bytes), subtitleBytes: subtitleBytes ?? before.subtitleBytes };
  if (bytes <= before.bytes) return { ...totals, current };
  const moved = totals.samples[totals.samples.length - 1].bytes + bytes - before.bytes;
  return { ...totals, current, samples: pruned([...totals.samples, { at: now, bytes: moved }]) };
}

function finished(totals: RunTotals, id: string, outcome: Partial<RunTotals>): RunTotals {
  return { ...totals, ...outcome, current: null, finishedBytes: totals.finishedBytes + itemSize(totals, id) };
}

/** The totals after one event of the run's stream; events of other kinds leave them as they are. */
export function totalsAfter(totals: RunTotals, event: QueueEvent, now: number): RunTotals {
  if (event.type === "complete") return { ...totals, completed: true };
  const video = totals.sizes[event.id] ?? 0;
  const size = itemSize(totals, event.id);
  switch (event.type) {
    case "start":
      // A copy that goes on from where it stopped reports from there: that part moves nothing.
      return { ...totals, current: { id: event.id, bytes: alreadyThere(totals, event.id, size), subtitleBytes: 0 } };
    case "progress": {
      // A source that grows while it is read reports more than 100 percent.
      const share = Math.min(Math.max(event.percent, 0), 100) / 100;
      return written(totals, event.id, Math.round(video * share), now);
    }
    case "subtitle": {
      // After the video: the item stands at its video and the subtitle files dealt with so far.
      const before = totals.current?.id === event.id ? totals.current.subtitleBytes : 0;
      const subtitleBytes = before + event.bytes;
      const after = written(totals, event.id, Math.min(video + subtitleBytes, size), now, subtitleBytes);
      return event.outcome === "done" ? { ...after, subtitlesCopied: after.subtitlesCopied + 1 } : after;
    }
    case "done":
      return finished(written(totals, event.id, size, now), event.id, {
        copied: totals.copied + 1,
        copiedBytes: totals.copiedBytes + toWrite(totals, event.id, size),
      });
    case "skipped":
      return finished(totals, event.id, { skipped: totals.skipped + 1 });
    case "error":
      return finished(totals, event.id, { failed: totals.failed + 1 });
    default:
      return totals;
  }
}

export function endTotals(totals: RunTotals, stoppedByUser: boolean, now: number): RunTotals {
  const how: RunEnd = totals.completed ? "complete" : stoppedByUser ? "stopped" : "interrupted";
  return { ...totals, end: { at: now, how } };
}

/**
 * Bytes per second over the last few seconds of samples, undefined while too
 * little is known. A whole percent of a large file can take seconds, so the
 * rate is taken between samples, not up to now, until nothing has moved for
 * longer than twice the last gap between samples: then it falls towards zero.
 */
export function speedAt(totals: RunTotals, now: number): number | undefined {
  const { samples } = totals;
  if (samples.length < 2 || now - totals.startedAt < WARM_UP_MS) return undefined;
  const last = samples[samples.length - 1];
  const previous = samples[samples.length - 2];
  const base = samples.findLast((sample) => sample.at <= last.at - SPEED_WINDOW_MS) ?? samples[0];
  const stalled = now - last.at > Math.max(SPEED_WINDOW_MS, 2 * (last.at - previous.at));
  const span = (stalled ? now : last.at) - base.at;
  if (span < MIN_SPAN_MS) return undefined;
  return ((last.bytes - base.bytes) * 1000) / span;
}

export type OverallProgress = {
  doneBytes: number;
  totalBytes: number;
  /** 0 to 100. */
  percent: number;
  bytesPerSecond: number | undefined;
  /** Whole seconds, undefined while the speed is unknown or nil. */
  secondsLeft: number | undefined;
};

export function overallProgress(totals: RunTotals, now: number): OverallProgress {
  const doneBytes = Math.min(totals.finishedBytes + (totals.current?.bytes ?? 0), totals.totalBytes);
  const bytesPerSecond = speedAt(totals, now);
  const left = totals.totalBytes - doneBytes;
  return {
    doneBytes,
    totalBytes: totals.totalBytes,
    percent: totals.totalBytes > 0 ? (doneBytes / totals.totalBytes) * 100 : 0,
    bytesPerSecond,
    secondsLeft: bytesPerSecond ? Math.ceil(left / bytesPerSecond) : undefined,
  };
}

const END_WORDS: Record<RunEnd, string> = { complete: "", stopped: "Stopped", interrupted: "Interrupted" };

/** The line that stays after a run: "12 copied · +9 subtitles · 3 skipped · 1 failed — 18.4 GB in 2m 31s", "Stopped". */
export function runSummary(totals: RunTotals): string {
  const how = totals.end?.how ?? "complete";
  const counts = (
    [
      [totals.copied, `${totals.copied} copied`],
      [totals.subtitlesCopied, fmtSubtitles(totals.subtitlesCopied)],
      [totals.skipped, `${totals.skipped} skipped`],
      [totals.failed, `${totals.failed} failed`],
    ] as const
  )
    .filter(([count]) => count > 0)
    .map(([, words]) => words);
  const head = [END_WORDS[how], ...counts].filter(Boolean).join(" · ") || "Nothing to copy";
  if (totals.copied === 0) return head;
  const seconds = Math.max(1, Math.round(((totals.end?.at ?? totals.startedAt) - totals.startedAt) / 1000));
  return `${head} — ${fmtSize(totals.copiedBytes)} in ${fmtElapsed(seconds)}`;
}
