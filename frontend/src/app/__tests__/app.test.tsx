// @vitest-environment jsdom
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Movie } from "../../lib/types";
import { type ApiServer, type Route, sendJson, startApiServer } from "../../testing/api-server";

let server: ApiServer;
let routes: Record<string, Route>;
let movies: Movie[];
let settingsRoute: Route;
let watchedMovies: number[];

const film = (id: number, title: string, fileSizeBytes = 0): Movie => ({
  id,
  title,
  year: 1995,
  tmdbId: 900 + id,
  filePath: `/movies/${title}/${title}.mkv`,
  fileSizeBytes,
  quality: "",
  posterUrl: null,
});

beforeEach(async () => {
  vi.resetModules();
  // The desktop window's width: both panels beside the screen.
  window.innerWidth = 1400;
  movies = [];
  watchedMovies = [];
  settingsRoute = (res) => sendJson(res, { storage: { tv_path: "" } });
  routes = {
    "GET /api/settings": (res, req, raw) => settingsRoute(res, req, raw),
    "GET /api/movies": (res) => sendJson(res, movies),
    "GET /api/movies/tags": (res) => sendJson(res, []),
    "GET /api/plex/watched": (res) => sendJson(res, { movies: watchedMovies, episodes: [] }),
  };
  server = await startApiServer(routes);
});

afterEach(async () => {
  cleanup();
  await server.close();
});

async function renderApp() {
  const { App } = await import("../app");
  const { settingsStore } = await import("../../stores/settings-store");
  render(<App />);
  await settingsStore.getState().loadSettings();
}

describe("application frame", () => {
  it("shows the setup banner once the settings are read, shrinking as the user types", async () => {
    await renderApp();
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toContain(
      "Radarr host / API key · Sonarr host / API key · Plex host / token · Movies destination folder · TV destination folder",
    );
    expect(await screen.findByText("No movies match your filters")).toBeTruthy();
    expect(screen.getByText("0 movies · 0 selected")).toBeTruthy();

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Go to Settings" }));
    expect(screen.getAllByText("Not tested")).toHaveLength(3);
    expect(screen.getAllByLabelText("Port").map((input) => (input as HTMLInputElement).value)).toEqual([
      "32400",
      "8989",
      "7878",
    ]);

    const radarr = screen.getByRole("region", { name: "Radarr" });
    await user.type(radarr.querySelector("input")!, "nas");
    expect(banner.textContent).toContain("Radarr host / API key");
    await user.type(radarr.querySelector('input[type="password"]')!, "key");
    expect(banner.textContent).not.toContain("Radarr");
  });

  it("discards a tab's screens but keeps the store and the chosen settings section", async () => {
    movies = [film(1, "Heat")];
    await renderApp();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "⚙️ Settings" }));
    await user.click(screen.getByRole("button", { name: "📁 Storage" }));
    await user.click(screen.getByRole("button", { name: "🎬 Movies" }));
    await waitFor(() => expect(screen.getByPlaceholderText("Search movies…")).toBeTruthy());
    await user.click(screen.getByRole("button", { name: "⚙️ Settings" }));
    expect(screen.getByRole("region", { name: "Movies Destination" })).toBeTruthy();
    expect(server.requests.filter((r) => r.url === "/api/movies")).toHaveLength(1);
  });
});

describe("watched filter", () => {
  beforeEach(() => {
    movies = [film(1, "Heat"), film(2, "Ronin")];
    watchedMovies = [901];
  });

  it("starts as the stored setting says, once the settings arrive", async () => {
    settingsRoute = (res) => sendJson(res, { storage: { hide_watched_default: false } });
    await renderApp();
    expect(await screen.findByRole("button", { name: "Show all" })).toBeTruthy();
    expect(await screen.findByText("2 movies · 0 selected")).toBeTruthy();
  });

  it("keeps a choice the user made before the settings arrived", async () => {
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    settingsRoute = async (res) => {
      await answered;
      sendJson(res, { storage: { hide_watched_default: true } });
    };
    const { App } = await import("../app");
    const { settingsStore } = await import("../../stores/settings-store");
    render(<App />);
    const load = settingsStore.getState().loadSettings();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Hide watched" }));
    expect(await screen.findByText("2 movies · 0 selected")).toBeTruthy();
    answer();
    await load;
    expect(screen.getByRole("button", { name: "Show all" })).toBeTruthy();
  });
});

describe("download run", () => {
  it("shows the whole run while it goes and a summary after, and reads the destination again", async () => {
    movies = [film(1, "Heat", 1e9), film(2, "Ronin", 2e9)];
    settingsRoute = (res) => sendJson(res, { storage: { movies_path: "/media/usb/Movies" } });
    let ended = false;
    let finish!: () => void;
    const finishing = new Promise<void>((resolve) => (finish = resolve));
    let answerScan!: () => void;
    const scanAnswered = new Promise<void>((resolve) => (answerScan = resolve));
    routes["GET /api/storage/disk"] = (res) =>
      sendJson(res, { totalBytes: 1e12, usedBytes: 0, freeBytes: ended ? 499e9 : 500e9 });
    routes["GET /api/storage/scan"] = async (res) => {
      if (!ended) return sendJson(res, { fileCount: 0, totalBytes: 0, files: [] });
      await scanAnswered;
      sendJson(res, { fileCount: 1, totalBytes: 1e9, files: [{ name: "Heat.mkv", relativePath: "Heat/Heat.mkv", sizeBytes: 1e9 }] });
    };
    routes["POST /api/queue/check"] = (res) =>
      sendJson(res, { needed_bytes: 0, skipped_count: 0, item_exists: { "movie-1": ended } });
    routes["POST /api/queue/start"] = async (res) => {
      res.writeHead(200, { "Content-Type": "text/event-stream; charset=utf-8" });
      const send = (event: object) => res.write(`data: ${JSON.stringify(event)}\n\n`);
      send({ type: "start", id: "movie-1", label: "Heat" });
      send({ type: "progress", id: "movie-1", percent: 50 });
      await finishing;
      send({ type: "done", id: "movie-1" });
      send({ type: "start", id: "movie-2", label: "Ronin" });
      send({ type: "skipped", id: "movie-2" });
      ended = true;
      send({ type: "complete" });
      res.end();
    };
    await renderApp();
    const { appStore } = await import("../../stores/app-store");
    for (const movie of movies) appStore.getState().addMovie(movie);
    const queue = screen.getByRole("complementary", { name: "Download Queue" });
    const onDisk = screen.getByRole("complementary", { name: "On Disk" });
    await within(onDisk).findByText("0 files · 0 MB");
    await within(queue).findByText("500.0 GB free");

    await userEvent.setup().click(within(queue).getByRole("button", { name: "⬇ Start Download" }));
    const status = await within(queue).findByRole("status", { name: "Run progress" });
    await waitFor(() => expect(status.textContent).toBe("500 MB of 3.0 GB16%calculating…"));
    expect(within(status).getByRole("progressbar", { name: "Overall progress" }).getAttribute("aria-valuenow")).toBe("16");

    finish();
    await waitFor(() => expect(status.textContent).toMatch(/^1 copied · 1 skipped — 1\.0 GB in \d+s$/));
    await within(queue).findByText("499.0 GB free");
    await within(queue).findByText("✓ on disk");
    // The On Disk panel reads the folder again in place, without blanking to "Scanning…" meanwhile.
    const scans = () => server.requests.filter((request) => request.url.startsWith("/api/storage/scan"));
    await waitFor(() => expect(scans()).toHaveLength(2));
    expect(within(onDisk).getByText("0 files · 0 MB")).toBeTruthy();
    expect(within(onDisk).queryByText("Scanning…")).toBeNull();
    answerScan();
    await within(onDisk).findByText("1 files · 1.0 GB");
  });
});
