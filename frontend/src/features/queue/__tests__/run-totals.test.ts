import { describe, expect, it } from "vitest";
import type { QueueEvent } from "../../../lib/types";
import { endTotals, overallProgress, runSummary, startTotals, totalsAfter, type RunTotals } from "../run-totals";

const GB = 1e9;
const MB = 1e6;

type Timed = [seconds: number, event: QueueEvent];

/** The totals of a run of files of these sizes after the events, each at its second since the start. */
function play(sizes: Record<string, number>, events: Timed[], needed?: Record<string, number>): RunTotals {
  return events.reduce(
    (totals, [seconds, event]) => totalsAfter(totals, event, seconds * 1000),
    startTotals(Object.keys(sizes), sizes, 0, needed),
  );
}

const at = (totals: RunTotals, seconds: number) => overallProgress(totals, seconds * 1000);

/** A file copied at `mbPerSecond` with a report every half second, starting at `from`, as the stream tells it. */
function steadyCopy(id: string, size: number, mbPerSecond: number, from = 0): Timed[] {
  const seconds = size / (mbPerSecond * MB);
  const events: Timed[] = [[from, { type: "start", id, label: id }]];
  for (let t = 0.5; t < seconds; t += 0.5)
    events.push([from + t, { type: "progress", id, percent: Math.round((t / seconds) * 100) }]);
  events.push([from + seconds, { type: "done", id }]);
  return events;
}

describe("overall progress", () => {
  it("counts skipped and failed files as done at once and the file under way by its percent", () => {
    const totals = play({ a: 4 * GB, b: 1 * GB, c: 2 * GB, d: 3 * GB }, [
      [0, { type: "start", id: "a", label: "A" }],
      [1, { type: "progress", id: "a", percent: 50 }],
      [2, { type: "done", id: "a" }],
      [2, { type: "start", id: "b", label: "B" }],
      [2, { type: "skipped", id: "b" }],
      [2, { type: "start", id: "c", label: "C" }],
      [3, { type: "progress", id: "c", percent: 25 }],
      [3, { type: "error", id: "c", message: "disk full" }],
      [3, { type: "start", id: "d", label: "D" }],
      [4, { type: "progress", id: "d", percent: 10 }],
    ]);
    expect(at(totals, 4)).toMatchObject({ doneBytes: 7.3 * GB, totalBytes: 10 * GB, percent: 73 });
    expect(totals).toMatchObject({ copied: 1, skipped: 1, failed: 1, copiedBytes: 4 * GB });
  });

  it("takes no step back for a repeated or late report, and none past the file for a source that grew", () => {
    const events: Timed[] = [
      [0, { type: "start", id: "a", label: "A" }],
      [1, { type: "progress", id: "a", percent: 60 }],
      [2, { type: "progress", id: "a", percent: 40 }],
      [3, { type: "progress", id: "a", percent: 130 }],
    ];
    const late = play({ a: 1 * GB, b: 1 * GB }, events.slice(0, 3));
    expect(at(late, 2).doneBytes).toBe(0.6 * GB);
    expect(late.samples.map((sample) => sample.bytes)).toEqual([0, 0.6 * GB]);
    const totals = play({ a: 1 * GB, b: 1 * GB }, events);
    expect(at(totals, 3).doneBytes).toBe(1 * GB);
    expect(totals.samples.at(-1)!.bytes).toBe(1 * GB);
  });

  it("counts an item it has no size for as empty", () => {
    const totals = play({ a: 1 * GB }, [[1, { type: "done", id: "stray" }]]);
    expect(at(totals, 1)).toMatchObject({ doneBytes: 0, totalBytes: 1 * GB });
  });

  it("calculates for the first seconds, then gives the speed and the time left", () => {
    const totals = play({ a: 2 * GB, b: 2 * GB }, steadyCopy("a", 2 * GB, 100));
    expect(at(play({ a: 2 * GB }, steadyCopy("a", 2 * GB, 100).slice(0, 4)), 1.5)).toMatchObject({
      bytesPerSecond: undefined,
      secondsLeft: undefined,
    });
    const { bytesPerSecond, secondsLeft } = at(totals, 20);
    expect(bytesPerSecond! / MB).toBeCloseTo(100, 0);
    expect(secondsLeft).toBeGreaterThanOrEqual(20);
    expect(secondsLeft).toBeLessThanOrEqual(21);
  });

  it("follows a change of speed within a few seconds", () => {
    const events = [...steadyCopy("a", 3 * GB, 150), ...steadyCopy("b", 1 * GB, 20, 20)];
    const totals = play({ a: 3 * GB, b: 1 * GB }, events.filter(([t]) => t <= 30));
    expect(at(totals, 30).bytesPerSecond! / MB).toBeCloseTo(20, 0);
  });

  it("keeps a steady speed on a file so large that one percent takes seconds, and lets it fall when the copy stalls", () => {
    // 60 GB at 120 MB/s: the percent moves every 5 seconds, between reports that repeat it.
    const events: Timed[] = [[0, { type: "start", id: "big", label: "Big" }]];
    for (let t = 0.5; t <= 60; t += 0.5)
      events.push([t, { type: "progress", id: "big", percent: Math.floor((t * 120 * MB * 100) / (60 * GB)) }]);
    const until = (seconds: number) => play({ big: 60 * GB }, events.filter(([t]) => t <= seconds));
    for (const t of [5, 30, 31.5, 33, 34.5, 36]) expect(at(until(t), t).bytesPerSecond! / MB).toBeCloseTo(120, 0);
    const totals = until(60);
    expect(at(totals, 64).bytesPerSecond! / MB).toBeCloseTo(120, 0);
    // Nothing moves for long after that: the speed falls and the time left grows.
    expect(at(totals, 90).bytesPerSecond!).toBeLessThan(at(totals, 60).bytesPerSecond! / 2);
    expect(at(totals, 90).secondsLeft!).toBeGreaterThan(2 * at(totals, 60).secondsLeft!);
  });

  it("counts only what this run writes of a copy it goes on with, in the speed and in the summary", () => {
    // 1 GB at 50 MB/s after a stop at 60 percent: the first report says 60.
    const events: Timed[] = [[0, { type: "start", id: "a", label: "A" }]];
    for (let t = 1; t <= 8; t += 1) events.push([t, { type: "progress", id: "a", percent: 60 + t * 5 }]);
    events.push([8, { type: "done", id: "a" }], [8, { type: "complete" }]);
    const underWay = at(play({ a: 1 * GB }, events.slice(0, 5), { a: 0.4 * GB }), 4);
    expect(underWay.doneBytes).toBeCloseTo(0.8 * GB);
    expect(underWay.bytesPerSecond! / MB).toBeCloseTo(50, 0);
    expect(runSummary(endTotals(play({ a: 1 * GB }, events, { a: 0.4 * GB }), false, 8000))).toBe("1 copied — 400 MB in 8s");
  });

  it("counts subtitle files in the whole run and in the summary, also beside a video that was there", () => {
    const events: Timed[] = [
      [0, { type: "start", id: "a", label: "A" }],
      [1, { type: "progress", id: "a", percent: 100 }],
      [1, { type: "subtitle", id: "a", path: "a.en.srt", bytes: 60 * MB, outcome: "done" }],
      [2, { type: "subtitle", id: "a", path: "a.de.srt", bytes: 40 * MB, outcome: "skipped" }],
      [2, { type: "done", id: "a" }],
      [2, { type: "start", id: "b", label: "B" }],
      [3, { type: "subtitle", id: "b", path: "b.en.srt", bytes: 50 * MB, outcome: "done" }],
    ];
    const sizes = { a: 1 * GB, b: 2 * GB };
    const subtitles = { a: 100 * MB, b: 50 * MB };
    const needed = { a: 1.06 * GB, b: 50 * MB };
    const play = (until: number) =>
      events
        .filter(([t]) => t <= until)
        .reduce((totals, [t, event]) => totalsAfter(totals, event, t * 1000), startTotals(["a", "b"], sizes, 0, needed, subtitles));
    expect(at(play(1), 1)).toMatchObject({ doneBytes: 1.06 * GB, totalBytes: 3.15 * GB });
    // b's video was there already: it stands at its video, and its subtitle file is what moves.
    expect(at(play(3), 3).doneBytes).toBeCloseTo(3.15 * GB);
    const totals = totalsAfter(play(3), { type: "done", id: "b" }, 3000);
    expect(totals).toMatchObject({ copied: 2, subtitlesCopied: 2, copiedBytes: 1.11 * GB });
    expect(runSummary(endTotals(totalsAfter(totals, { type: "complete" }, 3000), false, 3000))).toBe(
      "2 copied · +2 subtitles — 1.1 GB in 3s",
    );
  });

  it("takes no speed from skipped files", () => {
    const events: Timed[] = [
      ...steadyCopy("a", 500 * MB, 50),
      [10, { type: "start", id: "s", label: "S" }],
      [10, { type: "skipped", id: "s" }],
      ...steadyCopy("b", 500 * MB, 50, 10),
    ];
    const totals = play({ a: 500 * MB, s: 40 * GB, b: 500 * MB }, events.filter(([t]) => t <= 14));
    expect(at(totals, 14).bytesPerSecond! / MB).toBeCloseTo(50, 0);
  });
});

describe("run summary", () => {
  const outcomes = (copied: number, skipped: number, failed: number): Timed[] => {
    const events: Timed[] = [];
    for (let i = 0; i < copied; i++) events.push([0, { type: "done", id: `c${i}` }]);
    for (let i = 0; i < skipped; i++) events.push([0, { type: "skipped", id: `s${i}` }]);
    for (let i = 0; i < failed; i++) events.push([0, { type: "error", id: `f${i}`, message: "x" }]);
    return events;
  };
  const sizes = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`c${i}`, 1.5333 * GB]));

  it.each<[string, Timed[], boolean, number, string]>([
    ["a run with every outcome", [...outcomes(12, 3, 1), [151, { type: "complete" }]], false, 151, "12 copied · 3 skipped · 1 failed — 18.4 GB in 2m 31s"],
    ["a run of skipped files", [...outcomes(0, 2, 0), [1, { type: "complete" }]], false, 1, "2 skipped"],
    ["an empty run", [[0, { type: "complete" }]], false, 0.1, "Nothing to copy"],
    ["a short run", [...outcomes(1, 0, 0), [0, { type: "complete" }]], false, 0.2, "1 copied — 1.5 GB in 1s"],
    ["an abort before any file ended", [[0, { type: "start", id: "c0", label: "A" }]], true, 5, "Stopped"],
    ["an abort after some files", outcomes(2, 1, 0), true, 3725, "Stopped · 2 copied · 1 skipped — 3.1 GB in 1h 2m"],
    ["a stream cut off", outcomes(1, 0, 0), false, 45, "Interrupted · 1 copied — 1.5 GB in 45s"],
  ])("for %s reads %j", (_, events, stoppedByUser, endSeconds, text) => {
    expect(runSummary(endTotals(play(sizes, events), stoppedByUser, endSeconds * 1000))).toBe(text);
  });

  it("counts a run as complete once its closing event came, even if Abort was pressed after it", () => {
    const totals = endTotals(play(sizes, [[0, { type: "complete" }]]), true, 1000);
    expect(totals.end?.how).toBe("complete");
  });
});
