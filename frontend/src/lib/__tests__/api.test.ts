import { afterEach, describe, expect, it } from "vitest";
import { type ApiServer, sendJson, startApiServer } from "../../testing/api-server";
import { ApiError, getDisk, getMovies, getShows, saveSettings, scanDir, startQueue, testPlex } from "../api";
import { DEFAULT_SETTINGS } from "../settings";

let server: ApiServer;
afterEach(() => server.close());

describe("API client", () => {
  it("reads JSON and asks for a refresh only when told to", async () => {
    server = await startApiServer({ "GET /api/movies": (res) => sendJson(res, [{ id: 1 }]) });
    expect(await getMovies()).toEqual([{ id: 1 }]);
    await getMovies(true);
    expect(server.requests.map((r) => r.url)).toEqual(["/api/movies", "/api/movies?refresh=true"]);
  });

  it.each([
    [() => getMovies(), "GET /movies failed: 502", "Radarr unavailable: x"],
    [() => getMovies(true), "GET /movies?refresh=true failed: 502", "Radarr unavailable: x"],
    [() => getShows(), "GET /shows failed: 502", "Sonarr unavailable: x"],
    [() => testPlex(DEFAULT_SETTINGS.plex), "POST /settings/test/plex failed: 502", "[]"],
    [() => saveSettings(DEFAULT_SETTINGS), "POST /settings failed: 500", "Internal Server Error"],
  ])("names the request and its status on failure, the answer's detail apart (%#)", async (call, text, detail) => {
    server = await startApiServer({
      "GET /api/movies": (res) => sendJson(res, { detail: "Radarr unavailable: x" }, 502),
      "GET /api/shows": (res) => sendJson(res, { detail: "Sonarr unavailable: x" }, 502),
      "POST /api/settings/test/plex": (res) => sendJson(res, [], 502),
      "POST /api/settings": (res) => {
        res.writeHead(500, { "Content-Type": "text/plain" });
        res.end("Internal Server Error");
      },
    });
    const failure = await call().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message: text, detail });
  });

  it("posts the argument as a JSON body", async () => {
    server = await startApiServer({ "POST /api/settings/test/plex": (res) => sendJson(res, { connected: true }) });
    expect(await testPlex({ host: "nas", port: "32401", token: "t" })).toEqual({ connected: true });
    expect(server.requests[0]).toMatchObject({
      contentType: "application/json",
      body: JSON.stringify({ host: "nas", port: "32401", token: "t" }),
    });
  });

  it("percent-encodes folder paths as URI components", async () => {
    server = await startApiServer({
      "GET /api/storage/disk": (res) => sendJson(res, { totalBytes: 1, usedBytes: 0, freeBytes: 1 }),
      "GET /api/storage/scan": (res) => sendJson(res, { fileCount: 0, totalBytes: 0, files: [] }),
    });
    await getDisk("D:\\Films Neu");
    await scanDir("/mnt/Filme (alt)/Ä!~*");
    expect(server.requests.map((r) => r.url)).toEqual([
      "/api/storage/disk?path=D%3A%5CFilms%20Neu",
      "/api/storage/scan?path=%2Fmnt%2FFilme%20(alt)%2F%C3%84!~*",
    ]);
  });

  it("hands back the run's response unread, whatever its status", async () => {
    server = await startApiServer({ "POST /api/queue/start": (res) => sendJson(res, { detail: [] }, 422) });
    const response = await startQueue({ items: [] } as never, new AbortController());
    expect(response.status).toBe(422);
    expect(response.bodyUsed).toBe(false);
  });
});
