// @vitest-environment jsdom
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Episode, Series } from "../../../lib/types";
import { type ApiServer, sendJson, startApiServer } from "../../../testing/api-server";

const series: Series = {
  id: 7,
  title: "Example",
  tvdbId: 70,
  year: 2011,
  network: "HBO",
  runtimeMinutes: 30,
  seasons: [1, 2, 10].map((n) => ({ seasonNumber: n, episodeFileCount: 2, totalEpisodeCount: 2, sizeOnDisk: 1e9 })),
};
const episodes: Episode[] = [1, 2, 10].flatMap((season) =>
  [1, 2].map((n) => ({
    id: season * 10 + n,
    seriesId: 7,
    seasonNumber: season,
    episodeNumber: n,
    title: `Episode ${n}`,
    runtimeMinutes: 30,
    filePath: `/tv/Example/Season ${season}/e${n}.mkv`,
    fileSizeBytes: 5e8,
  })),
);

let server: ApiServer;
beforeEach(async () => {
  vi.resetModules();
  server = await startApiServer({
    "GET /api/shows": (res) => sendJson(res, [series]),
    "GET /api/shows/tags": (res) => sendJson(res, []),
    "GET /api/shows/7/episodes": (res) => sendJson(res, episodes),
    "POST /api/queue/check": (res) => sendJson(res, { needed_bytes: 0, skipped_count: 0, item_exists: { "ep-11": true } }),
  });
});
afterEach(async () => {
  cleanup();
  await server.close();
});

describe("show card", () => {
  it("queues a season with the switch state it had when selected", async () => {
    const { ShowsScreen } = await import("../shows-screen");
    const { appStore } = await import("../../../stores/app-store");
    const { settingsStore } = await import("../../../stores/settings-store");
    settingsStore.getState().editSetting("storage", "tv_path", "/media/usb/tv");
    appStore.getState().setWatched({ movies: [], episodes: [[70, 1, 2]] });
    render(<ShowsScreen />);
    const user = userEvent.setup();

    await user.click(await screen.findByRole("button", { name: /Example/, expanded: false }));
    const seasonOne = await screen.findByRole("button", { name: /Season 1\b/ });
    const switches = screen.getAllByRole("switch");
    expect(switches.map((s) => s.getAttribute("aria-checked"))).toEqual(["true", "true", "true"]);

    await user.click(switches[0]);
    expect(appStore.getState().queue.seasons).toHaveLength(0);
    await user.click(seasonOne);
    await user.click(screen.getByRole("button", { name: /Season 10/ }));
    await user.click(switches[0]);

    const queued = appStore.getState().queue.seasons;
    expect(queued.map((s) => [s.seasonNumber, s.unwatchedOnly, s.episodes.map((e) => e.id)])).toEqual([
      [1, false, [11, 12]],
      [10, true, [101, 102]],
    ]);
    expect(screen.getByText("S01, S10")).toBeTruthy();
    expect(screen.getByText("1 shows · 2 seasons selected")).toBeTruthy();

    // Switch back on: the row lists only the unwatched episode, the queued season keeps its state.
    const details = seasonOne.parentElement!;
    expect(within(details).getByText("unwatched episodes", { exact: false })).toBeTruthy();
    expect(within(details).getByText("1 watched")).toBeTruthy();
    expect(within(details).queryByText("Episode 2")).toBeNull();

    const check = server.requests.find((r) => r.url === "/api/queue/check")!;
    expect(JSON.parse(check.body).items[0]).toMatchObject({ id: "ep-11", label: "S01E01", dest_dir: "/media/usb/tv" });
  });
});
