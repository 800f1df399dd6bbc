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

async function renderShows() {
  const { ShowsScreen } = await import("../shows-screen");
  const { appStore } = await import("../../../stores/app-store");
  const { settingsStore } = await import("../../../stores/settings-store");
  settingsStore.getState().editSetting("storage", "tv_path", "/media/usb/tv");
  appStore.getState().setWatched({ movies: [], episodes: [[70, 1, 2]] });
  render(<ShowsScreen />);
  const user = userEvent.setup();
  await user.click(await screen.findByRole("button", { name: /Example/, expanded: false }));
  const queued = () =>
    appStore.getState().queue.seasons.map((s) => [s.seasonNumber, s.unwatchedOnly, s.episodes.map((e) => e.id)]);
  return { appStore, user, queued, season: (n: number) => screen.getByRole("checkbox", { name: new RegExp(`^Season ${n}\\b`) }) };
}

describe("show card", () => {
  it("queues a season with the switch state it had when selected", async () => {
    const { user, queued, season } = await renderShows();
    const switches = screen.getAllByRole("switch");
    expect(switches.map((s) => s.getAttribute("aria-checked"))).toEqual(["true", "true", "true"]);

    await user.click(switches[0]);
    expect(queued()).toEqual([]);
    await user.click(season(1));
    await user.click(season(10));
    await user.click(switches[0]);

    expect(queued()).toEqual([
      [1, false, [11, 12]],
      [10, true, [101, 102]],
    ]);
    expect(season(1).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByText("S01, S10")).toBeTruthy();
    expect(screen.getByText("1 shows · 2 seasons selected")).toBeTruthy();

    // Switch back on: the row counts only the unwatched episode, the queued season keeps its state.
    const row = screen.getByRole("group", { name: "Season 1" });
    expect(within(row).getByText("unwatched episodes", { exact: false })).toBeTruthy();
    expect(within(row).getByText("1 watched")).toBeTruthy();

    const check = server.requests.find((r) => r.url === "/api/queue/check")!;
    expect(JSON.parse(check.body).items[0]).toMatchObject({ id: "ep-11", label: "S01E01", dest_dir: "/media/usb/tv" });
  });

  it("queues single episodes of an expanded season, the season half ticked until all are", async () => {
    const { user, queued, season } = await renderShows();
    await user.click(screen.getByRole("button", { name: "Episodes of season 2" }));
    expect(screen.getByRole("button", { name: "Episodes of season 2" }).getAttribute("aria-expanded")).toBe("true");
    await user.click(screen.getByRole("checkbox", { name: "S02E02 Episode 2" }));
    expect(queued()).toEqual([[2, false, [22]]]);
    expect(season(2).getAttribute("aria-checked")).toBe("mixed");

    await user.keyboard(" ");
    expect(queued()).toEqual([]);
    await user.click(screen.getByRole("checkbox", { name: "S02E01 Episode 1" }));
    await user.click(screen.getByRole("checkbox", { name: "S02E02 Episode 2" }));
    expect(season(2).getAttribute("aria-checked")).toBe("true");

    // A watched episode of an unwatched-only season is not ticked; ticking it makes a pick.
    await user.click(season(1));
    const watched = screen.getByRole("checkbox", { name: "S01E02 Episode 2, watched" });
    expect(watched.getAttribute("aria-checked")).toBe("false");
    expect(screen.getByRole("checkbox", { name: "S01E01 Episode 1, on disk" }).getAttribute("aria-checked")).toBe("true");
    await user.click(watched);
    expect(queued()).toEqual([
      [2, false, [21, 22]],
      [1, false, [11, 12]],
    ]);
  });

  it("queues the next unwatched episodes in place of what the series had queued", async () => {
    const { user, queued, season } = await renderShows();
    await user.click(season(10));
    await user.click(screen.getByRole("button", { name: "Next unwatched ▾" }));
    const menu = await screen.findByRole("menu");
    await within(menu).findByText("5 unwatched");
    await user.click(within(menu).getByRole("menuitem", { name: "Next 3 unwatched" }));
    expect(queued()).toEqual([
      [1, false, [11]],
      [2, false, [21, 22]],
    ]);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
