// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type ApiServer, sendJson, startApiServer } from "../../testing/api-server";

let server: ApiServer;
let movies: unknown[];

beforeEach(async () => {
  vi.resetModules();
  movies = [];
  server = await startApiServer({
    "GET /api/settings": (res) => sendJson(res, { storage: { tv_path: "" } }),
    "GET /api/movies": (res) => sendJson(res, movies),
    "GET /api/movies/tags": (res) => sendJson(res, []),
    "GET /api/plex/watched": (res) => sendJson(res, { movies: [], episodes: [] }),
  });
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
    movies = [{ id: 1, title: "Heat", year: 1995, tmdbId: 949, filePath: "", fileSizeBytes: 0, quality: "", posterUrl: null }];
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
