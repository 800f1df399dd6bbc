// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from "@testing-library/react";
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
