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
