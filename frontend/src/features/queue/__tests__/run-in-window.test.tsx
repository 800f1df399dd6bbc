// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ServerResponse } from "node:http";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { QueueEvent, QueueStartRequest } from "../../../lib/types";
import { type ApiServer, type Route, sendJson, startApiServer } from "../../../testing/api-server";
import { installWindowBridge } from "../../../testing/window-bridge";
import { CloseQuestion } from "../close-question";
import { followRunsForWindow, runEndedMessage } from "../run-in-window";
import { useRunFollowers } from "../run-followers";
import { createRunStore, runStore, type PlannedRun } from "../run-store";
import { endTotals, startTotals, totalsAfter } from "../run-totals";

const planned = (...ids: string[]): PlannedRun => ({
  request: { items: ids.map((id) => ({ id, label: id, src_path: "", dest_dir: "", relative_path: "" })) } as QueueStartRequest,
  sizes: Object.fromEntries(ids.map((id) => [id, 1000])),
});

const noCheck: Route = (res) => sendJson(res, { needed_bytes: 0, skipped_bytes: 0, skipped_count: 0, item_exists: {} });

function stream(res: ServerResponse, events: object[], keepOpen = false) {
  res.writeHead(200, { "Content-Type": "text/event-stream; charset=utf-8" });
  for (const event of events) res.write(`data: ${JSON.stringify(event)}\n\n`);
  if (!keepOpen) res.end();
}

let server: ApiServer;
let bridge: ReturnType<typeof installWindowBridge>;
beforeEach(() => {
  bridge = installWindowBridge();
  document.title = "Trovella";
});
afterEach(async () => {
  cleanup();
  bridge.remove();
  await server.close();
});

describe("a run outside the page", () => {
  it("titles the page with the run's percent, shows it on the taskbar and tells the window its end", async () => {
    server = await startApiServer({
      "POST /api/queue/check": noCheck,
      "POST /api/queue/start": (res) =>
        stream(res, [
          { type: "start", id: "movie-1", label: "A" },
          { type: "progress", id: "movie-1", percent: 50 },
          { type: "done", id: "movie-1" },
          { type: "complete" },
        ]),
    });
    const store = createRunStore();
    const titles: string[] = [];
    const stop = followRunsForWindow(store, () => titles.push(`ended as ${document.title}`));
    await store.getState().startPressed(planned("movie-1", "movie-2"), () => []);
    stop();

    const progress = bridge.posted.flatMap((message) => (message.kind === "run-progress" ? [message.percent] : []));
    expect(progress).toEqual([0, 25, 50]);
    const shownTitles = bridge.posted.flatMap((message) => (message.kind === "title" ? [message.text] : []));
    expect(shownTitles).toEqual(["0 % · Trovella", "25 % · Trovella", "50 % · Trovella", "Trovella"]);
    expect(bridge.posted.at(-1)).toEqual({ kind: "run-ended", outcome: "done", summary: expect.stringMatching(/^1 copied/) });
    expect(titles).toEqual(["ended as Trovella"]);
  });

  it("tells a run that ended with failures or was cut off from one stopped by the user", () => {
    const ended = (events: QueueEvent[], stoppedByUser = false, complete = true) => {
      let totals = startTotals(["movie-1"], { "movie-1": 1000 }, 0);
      for (const event of events) totals = totalsAfter(totals, event, 1);
      if (complete) totals = totalsAfter(totals, { type: "complete" } as QueueEvent, 1);
      return runEndedMessage(endTotals(totals, stoppedByUser, 2000));
    };
    const done = { type: "done", id: "movie-1" } as QueueEvent;
    const error = { type: "error", id: "movie-1", message: "gone" } as QueueEvent;
    expect(ended([done])).toMatchObject({ outcome: "done", summary: "1 copied — 0 MB in 2s" });
    expect(ended([error])).toMatchObject({ outcome: "failed", summary: "1 failed" });
    expect(ended([], false, false)).toMatchObject({ outcome: "failed", summary: "Interrupted" });
    expect(ended([], true, false)).toMatchObject({ outcome: "stopped", summary: "Stopped" });
  });
});

function Frame() {
  useRunFollowers();
  return <CloseQuestion />;
}

describe("closing the window during a run", () => {
  it("asks first, keeps copying when told, and stops the run before it lets the window close", async () => {
    server = await startApiServer({
      "POST /api/queue/check": noCheck,
      "POST /api/queue/start": (res) => stream(res, [{ type: "start", id: "movie-1", label: "A" }], true),
    });
    render(<Frame />);
    bridge.send({ kind: "close-requested" });
    expect(screen.queryByRole("alertdialog")).toBeNull();

    const run = runStore.getState().startPressed(planned("movie-1"), () => []);
    await waitFor(() => expect(runStore.getState().running).toBe(true));
    bridge.send({ kind: "close-requested" });
    const question = await screen.findByRole("alertdialog", { name: "A copy is running" });
    expect(question.textContent).toContain("A copy is running. Stop it and quit?");
    await userEvent.click(screen.getByRole("button", { name: "Keep copying" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(runStore.getState().running).toBe(true);

    bridge.send({ kind: "close-requested" });
    await userEvent.click(await screen.findByRole("button", { name: "Stop and quit" }));
    await run;
    await waitFor(() => expect(bridge.posted.at(-1)).toEqual({ kind: "quit" }));
    expect(bridge.posted.at(-2)).toMatchObject({ kind: "run-ended", outcome: "stopped" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
