import type { ServerResponse } from "node:http";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { QueueStartRequest } from "../../../lib/types";
import { appStore } from "../../../stores/app-store";
import { type ApiServer, type Route, sendJson, startApiServer } from "../../../testing/api-server";
import { createRunStore, type PlannedRun } from "../run-store";
import { runSummary } from "../run-totals";

/** A run of the items `ids`, each file 1000 bytes. */
const request = (...ids: string[]): PlannedRun => ({
  request: { items: ids.map((id) => ({ id, label: id, src_path: "", dest_dir: "", relative_path: "" })) } as QueueStartRequest,
  sizes: Object.fromEntries(ids.map((id) => [id, 1000])),
});

const check = (needed: number, status = 200): Route => (res, req) => {
  const ids: string[] = JSON.parse(req.body).items.map((item: { id: string }) => item.id);
  const each = Object.fromEntries(ids.map((id) => [id, needed / ids.length]));
  sendJson(res, { needed_bytes: needed, skipped_bytes: 0, skipped_count: 2, item_exists: {}, item_needed_bytes: each }, status);
};

/** One destination, the items' own ("" in these runs), with that much usable space. */
const space = (usable: number | undefined) => () => [{ dir: "", usable, drive: "usb" }];

function streamEvents(res: ServerResponse, lines: string[], keepOpen = false) {
  res.writeHead(200, { "Content-Type": "text/event-stream; charset=utf-8" });
  for (const line of lines) res.write(`data: ${line}\n\n`);
  if (!keepOpen) res.end();
}

const runToEnd: Route = (res, req) => {
  const ids: string[] = JSON.parse(req.body).items.map((item: { id: string }) => item.id);
  streamEvents(res, [
    ...ids.map((id) => JSON.stringify({ type: "start", id, label: id })),
    JSON.stringify({ type: "done", id: ids[0] }),
    '{"type": "complete"}',
  ]);
};

let server: ApiServer;
afterEach(() => server.close());

const startsSent = () => server.requests.filter((r) => r.url === "/api/queue/start");

const summary = (store: ReturnType<typeof createRunStore>) => runSummary(store.getState().totals!);

describe("download run", () => {
  it("runs when the need equals the usable space, shows each item's last event and tells the views of the drives", async () => {
    server = await startApiServer({ "POST /api/queue/check": check(1000), "POST /api/queue/start": runToEnd });
    const store = createRunStore();
    const revision = appStore.getState().destinationsRevision;
    await store.getState().startPressed(request("movie-1", "ep-2"), space(1000));
    expect(store.getState()).toMatchObject({
      running: false,
      busy: false,
      spaceDialog: null,
      progress: { "movie-1": { pct: 100, status: "done" }, "ep-2": { pct: 0, status: "copying" } },
      totals: { totalBytes: 2000, copied: 1, end: { how: "complete" } },
    });
    expect(summary(store)).toMatch(/^1 copied — 0 MB in \d+s$/);
    expect(appStore.getState().destinationsRevision).toBe(revision + 1);
  });

  it("asks first when one byte more is needed, and runs the request as built on Download anyway", async () => {
    server = await startApiServer({ "POST /api/queue/check": check(1001), "POST /api/queue/start": runToEnd });
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1"), space(1000));
    expect(store.getState()).toMatchObject({ busy: true, running: false, spaceDialog: { needed: 1001, usable: 1000, skipped: 2 } });
    expect(startsSent()).toHaveLength(0);

    await store.getState().startPressed(request("movie-9"), space(undefined));
    await store.getState().downloadAnywayPressed();
    expect(startsSent().map((r) => JSON.parse(r.body).items[0].id)).toEqual(["movie-1"]);
    expect(store.getState()).toMatchObject({ busy: false, spaceDialog: null, pendingRun: null });
  });

  it("copies what fits on Copy what fits, in queue order, and names the rest in the dialog", async () => {
    server = await startApiServer({ "POST /api/queue/check": check(3e6), "POST /api/queue/start": runToEnd });
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1", "movie-2", "ep-3"), space(2.5e6));
    expect(store.getState().spaceDialog).toMatchObject({
      needed: 3e6,
      fitting: 1,
      left: [
        { label: "movie-2", bytes: 1e6 },
        { label: "ep-3", bytes: 1e6 },
      ],
    });
    await store.getState().copyWhatFitsPressed();
    expect(startsSent().map((r) => JSON.parse(r.body).items.map((item: { id: string }) => item.id))).toEqual([["movie-1"]]);
    expect(store.getState()).toMatchObject({ busy: false, spaceDialog: null, pendingRun: null, fittingRun: null });
    expect(summary(store)).toMatch(/^1 copied — 1 MB in \d+s$/);
  });

  it("takes the subtitle files the check found into each bar and into the whole run", async () => {
    server = await startApiServer({
      "POST /api/queue/check": (res) =>
        sendJson(res, {
          needed_bytes: 1250,
          skipped_count: 0,
          item_needed_bytes: { "movie-1": 1250 },
          item_subtitles: { "movie-1": { count: 1, bytes: 250 } },
        }),
      "POST /api/queue/start": (res) =>
        streamEvents(res, [
          '{"type": "start", "id": "movie-1", "label": "A"}',
          '{"type": "progress", "id": "movie-1", "percent": 100}',
        ], true),
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createRunStore();
    const run = store.getState().startPressed(request("movie-1"), space(undefined));
    // The video is 1000 of the item's 1250 bytes.
    await vi.waitFor(() => expect(store.getState().progress["movie-1"]?.pct).toBe(80));
    expect(store.getState().totals).toMatchObject({ totalBytes: 1250, current: { bytes: 1000 } });
    store.getState().abortPressed();
    await run;
  });

  it("frees the start button when the dialog is cancelled", async () => {
    server = await startApiServer({ "POST /api/queue/check": check(5), "POST /api/queue/start": runToEnd });
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1"), space(-10e9));
    store.getState().spaceDialogCancelled();
    expect(store.getState()).toMatchObject({ busy: false, spaceDialog: null, pendingRun: null, totals: null });
    expect(startsSent()).toHaveLength(0);
  });

  it.each([
    ["no figures", check(1e15), undefined],
    ["a failed check", check(0, 500), 0],
  ])("starts without asking with %s", async (_, checkRoute, usable) => {
    server = await startApiServer({ "POST /api/queue/check": checkRoute, "POST /api/queue/start": runToEnd });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1"), space(usable));
    expect(startsSent()).toHaveLength(1);
    expect(warn.mock.calls.length).toBe(usable === undefined ? 0 : 1);
  });

  it("shows the item under way as stopped on abort, logs the failure and refuses a second start meanwhile", async () => {
    let streaming!: () => void;
    const opened = new Promise<void>((resolve) => (streaming = resolve));
    server = await startApiServer({
      "POST /api/queue/check": check(0),
      "POST /api/queue/start": (res) => {
        streamEvents(res, ['{"type": "start", "id": "movie-1", "label": "A"}', '{"type": "progress", "id": "movie-1", "percent": 40}'], true);
        streaming();
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createRunStore();
    const run = store.getState().startPressed(request("movie-1"), space(undefined));
    await opened;
    await vi.waitFor(() => expect(store.getState().progress["movie-1"]?.pct).toBe(40));

    await store.getState().startPressed(request("movie-2"), space(undefined));
    expect(startsSent()).toHaveLength(1);

    store.getState().abortPressed();
    await run;
    expect(store.getState()).toMatchObject({ running: false, busy: false, abort: null });
    expect(store.getState().progress).toEqual({ "movie-1": { pct: 40, status: "stopped" } });
    expect(summary(store)).toBe("Stopped");
    expect(error).toHaveBeenCalledWith("Download failed", expect.objectContaining({ name: "AbortError" }));
  });

  it("ends quietly with nothing shown when the answer is no event stream", async () => {
    server = await startApiServer({
      "POST /api/queue/check": check(0),
      "POST /api/queue/start": (res) => sendJson(res, { detail: [{ msg: "field required" }] }, 422),
    });
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1"), space(undefined));
    expect(store.getState()).toMatchObject({ running: false, busy: false, progress: {} });
    // Without its closing event the run is not reported as finished.
    expect(summary(store)).toBe("Interrupted");
  });

  it("ends the item under way as interrupted when the stream ends without its closing event", async () => {
    server = await startApiServer({
      "POST /api/queue/check": check(0),
      "POST /api/queue/start": (res) =>
        streamEvents(res, ['{"type": "start", "id": "movie-1", "label": "A"}', '{"type": "progress", "id": "movie-1", "percent": 30}']),
    });
    const store = createRunStore();
    await store.getState().startPressed(request("movie-1"), space(undefined));
    expect(store.getState().progress).toEqual({ "movie-1": { pct: 30, status: "interrupted" } });
    expect(summary(store)).toBe("Interrupted");
  });
});
