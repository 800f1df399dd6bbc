import { describe, expect, it } from "vitest";
import type { QueueEvent } from "../../../lib/types";
import { applyEvent, endUnfinished, readEvents, type ProgressMap } from "../event-stream";

const encoder = new TextEncoder();

function streamOf(chunks: (string | Uint8Array)[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      controller.close();
    },
  });
}

async function collect(chunks: (string | Uint8Array)[]) {
  const events: QueueEvent[] = [];
  await readEvents(streamOf(chunks), (event) => events.push(event));
  return events;
}

describe("progress stream reader", () => {
  it("joins a line cut across chunks and skips lines that are not data", async () => {
    const events = await collect([
      'data: {"type": "start", "id": "movie-1", "label": "A"}\n\nda',
      'ta: {"type": "progress", "id": "movie-1", "percent": 4',
      "2}\n\n: comment\nevent: x\ndata:{\"type\": \"done\"}\n",
      'data: {"type": "complete"}\n\n',
    ]);
    expect(events).toEqual([
      { type: "start", id: "movie-1", label: "A" },
      { type: "progress", id: "movie-1", percent: 42 },
      { type: "complete" },
    ]);
  });

  it("decodes a character split between chunks", async () => {
    const bytes = encoder.encode('data: {"type": "start", "id": "ep-1", "label": "Amélie 🎬"}\n');
    const cut = bytes.indexOf(0xc3) + 1;
    const emoji = bytes.indexOf(0xf0) + 2;
    const events = await collect([bytes.slice(0, cut), bytes.slice(cut, emoji), bytes.slice(emoji)]);
    expect(events).toEqual([{ type: "start", id: "ep-1", label: "Amélie 🎬" }]);
  });

  it("drops an unfinished last line", async () => {
    expect(await collect(['data: {"type": "done", "id": "a"}\ndata: {"type": "done", "id": "b"}'])).toEqual([
      { type: "done", id: "a" },
    ]);
  });

  it("fails on a data line that is not JSON, after the events before it", async () => {
    const events: QueueEvent[] = [];
    const read = readEvents(streamOf(['data: {"type": "done", "id": "a"}\ndata: {oops\n']), (e) => events.push(e));
    await expect(read).rejects.toThrow(SyntaxError);
    expect(events).toHaveLength(1);
  });

  it("reads nothing from a missing body", async () => {
    await expect(readEvents(null, () => {})).resolves.toBeUndefined();
  });
});

describe("progress map", () => {
  it.each<[QueueEvent, ProgressMap]>([
    [{ type: "start", id: "x", label: "X" }, { x: { pct: 0, status: "copying" } }],
    [{ type: "progress", id: "x", percent: 40 }, { x: { pct: 40, status: "copying" } }],
    [{ type: "verify", id: "x", percent: 25 }, { x: { pct: 25, status: "verifying" } }],
    [{ type: "done", id: "x" }, { x: { pct: 100, status: "done" } }],
    [{ type: "skipped", id: "x" }, { x: { pct: 100, status: "skipped" } }],
    [{ type: "error", id: "x", message: "Source file not found: /a" }, { x: { pct: 0, status: "error", message: "Source file not found: /a" } }],
  ])("%j replaces the item's entry", (event, expected) => {
    const before: ProgressMap = { x: { pct: 70, status: "copying" }, y: { pct: 100, status: "done" } };
    expect(applyEvent(before, event)).toEqual({ ...expected, y: before.y });
  });

  it("covers an item's subtitle files after its video, by their share of its bytes, and keeps those that failed", () => {
    const sizes = { video: { x: 900 }, subtitles: { x: 100 } };
    const events: QueueEvent[] = [
      { type: "start", id: "x", label: "X" },
      { type: "progress", id: "x", percent: 50 },
      { type: "progress", id: "x", percent: 100 },
      { type: "subtitle", id: "x", path: "x.en.srt", bytes: 60, outcome: "done" },
      { type: "subtitle", id: "x", path: "Subs/x.srt", bytes: 40, outcome: "error", message: "[Errno 28] full" },
      { type: "error", id: "x", message: "Subtitle Subs/x.srt: [Errno 28] full" },
    ];
    const bars: ProgressMap[] = [];
    events.reduce((map, event) => {
      const next = applyEvent(map, event, sizes);
      bars.push(next);
      return next;
    }, {} as ProgressMap);
    expect(bars.map((map) => [map.x.pct, map.x.status])).toEqual([
      [0, "copying"],
      [45, "copying"],
      [90, "copying"],
      [96, "copying"],
      [100, "copying"],
      [0, "error"],
    ]);
    const failed = [{ path: "Subs/x.srt", message: "[Errno 28] full" }];
    expect(bars.at(-1)!.x).toEqual({ pct: 0, status: "error", message: "Subtitle Subs/x.srt: [Errno 28] full", failedSubtitles: failed });
    // Without sizes the video is the whole bar, and its subtitle files keep it full.
    expect(applyEvent({}, events[1]).x.pct).toBe(50);
    expect(applyEvent({}, events[3]).x).toEqual({ pct: 100, status: "copying", subtitleBytes: 60 });
  });

  it("ignores the closing event and unknown kinds", () => {
    const before: ProgressMap = { x: { pct: 70, status: "copying" } };
    expect(applyEvent(before, { type: "complete" })).toBe(before);
    expect(applyEvent(before, { type: "paused", id: "x" } as unknown as QueueEvent)).toBe(before);
  });

  it.each(["stopped", "interrupted"] as const)("ends the item under way as %s where its bar stood", (how) => {
    const before: ProgressMap = {
      a: { pct: 100, status: "done" },
      b: { pct: 0, status: "error", message: "m" },
      c: { pct: 40, status: "copying" },
      d: { pct: 10, status: "verifying" },
    };
    expect(endUnfinished(before, how)).toEqual({
      ...before,
      c: { pct: 40, status: how },
      d: { pct: 10, status: how },
    });
  });
});
