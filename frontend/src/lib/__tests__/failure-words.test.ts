import { describe, expect, it } from "vitest";
import { ApiError } from "../api";
import { copyFailureWords, subtitleFailureWords } from "../copy-failure";
import { connectionFailureWords, loadFailureWords } from "../server-failure";

describe("copy failures in words", () => {
  it.each<[string, boolean, string]>([
    ["[Errno 28] No space left on device: '/media/usb/Movies/Heat (1995)/Heat.mkv'", false, "No space left on the drive"],
    // The system's text in another language: the number decides.
    ["[Errno 112] Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.: 'E:\\Filme\\Heat.mkv'", false, "No space left on the drive"],
    ["[Errno 28] No space left on device: '/media/usb/a.mkv'; the partial copy was removed", false,
     "No space left on the drive; the partial copy was removed"],
    ["[Errno 27] File too large: '/media/usb/a.mkv'; the partial copy was removed", false,
     "The file is too large for the drive's file system (FAT32 holds files under 4 GB); the partial copy was removed"],
    ["[Errno 223] The file size exceeds the limit allowed and cannot be saved.: 'E:\\a.mkv'", false,
     "The file is too large for the drive's file system (FAT32 holds files under 4 GB)"],
    ["verification failed", false, "The copy read back differs from its source"],
    ["[Errno 5] Input/output error: '/media/usb/Movies/a.mkv'", false, "The drive was removed"],
    ["[Errno 21] The device is not ready.: 'E:\\Movies\\a.mkv'", false, "The drive was removed"],
    ["[Errno 13] Permission denied: '/media/usb/Movies/Heat (1995)/Heat.mkv'", false,
     "No permission to write to /media/usb/Movies/Heat (1995)"],
    ["[Errno 5] Access is denied.: 'E:\\Movies\\Ocean's Eleven\\a.mkv'", false,
     "No permission to write to E:\\Movies\\Ocean's Eleven"],
    ["[Errno 5] Access is denied.", true, "No permission to write there"],
    ["[Errno 30] Read-only file system: '/media/usb/a.mkv'", false, "The drive is read-only"],
  ])("%s", (message, windows, words) => {
    expect(copyFailureWords(message, windows)).toEqual({ words, detail: message });
  });

  it.each([
    "Source file not found: /data/media/movies/Heat.mkv",
    "Path leaves the destination folder: ../outside.mkv",
    "Path names no file in the destination folder: ''",
    "[Errno 36] File name too long: '/media/usb/x.mkv'",
  ])("keeps texts that are words already: %s", (message) => {
    expect(copyFailureWords(message, false)).toEqual({ words: message });
  });
});

describe("subtitle failures in words", () => {
  const noSpace = "[Errno 28] No space left on device: '/media/usb/Heat (1995)/Subs/English.srt'";
  it.each<[{ path: string; message: string }[], string]>([
    [[{ path: "Subs/English.srt", message: noSpace }], "Subtitle Subs/English.srt not copied: No space left on the drive"],
    [
      [
        { path: "Heat.de.srt", message: "Source file not found: /data/Heat.de.srt" },
        { path: "Subs/English.srt", message: noSpace },
      ],
      "Subtitles Heat.de.srt and 1 more not copied: Source file not found: /data/Heat.de.srt",
    ],
  ])("names the file: %#", (failed, words) => {
    const message = `Subtitle ${failed[0].path}: ${failed[0].message}`;
    expect(subtitleFailureWords(failed, message, false)).toEqual({ words, detail: message });
  });
});

describe("server failures in words", () => {
  it.each<[Parameters<typeof connectionFailureWords>, { words: string; detail?: string }]>([
    [["Radarr", "HTTP 401: "], { words: "Wrong API key (HTTP 401)" }],
    [["Sonarr", "HTTP 401: "], { words: "Wrong API key (HTTP 401)" }],
    [["Plex", "HTTP 401: <html>Unauthorized</html>"],
     { words: "Plex refused the token (HTTP 401)", detail: "HTTP 401: <html>Unauthorized</html>" }],
    [["Radarr", "HTTP 500: boom"], { words: "Radarr answered HTTP 500", detail: "HTTP 500: boom" }],
    [["Plex", "No answer from 10.0.0.5:32400: Connection refused"],
     { words: "No answer from 10.0.0.5:32400: Connection refused" }],
  ])("a connection test's %j", (args, words) => expect(connectionFailureWords(...args)).toEqual(words));

  const unavailable = (cause: string) => new ApiError("GET", "/movies?refresh=true", 502, `Radarr unavailable: ${cause}`);
  it.each<[unknown, string]>([
    [unavailable("Client error '401 Unauthorized' for url 'http://nas:7878/api/v3/movie'"), "Radarr: wrong API key — check Settings"],
    [unavailable("Client error '404 Not Found' for url 'http://nas:7878/radarr/api/v3/movie'"),
     "Radarr: nothing found at that address — check its base URL in Settings"],
    [unavailable("Server error '503 Service Unavailable' for url 'http://nas:7878/api/v3/movie'"),
     "Radarr answered with an error (HTTP 503) — see its own log"],
    [unavailable("Cannot connect to http://nas:7878: Connection refused"),
     "Radarr: no answer from nas:7878 — check that it runs, and its host and port in Settings"],
    [unavailable("Timed out reading the answer from http://nas:7878/api/v3/movie"), "Radarr: no answer in time — check that it runs"],
    [new ApiError("GET", "/movies", 500, "Internal Server Error"),
     "Radarr: its settings or its answer could not be used (HTTP 500) — check Settings"],
    [new TypeError("Failed to fetch"), "The backend does not answer"],
  ])("a list load's %#", (failure, words) => {
    expect(loadFailureWords("Radarr", failure).words).toBe(words);
  });

  it("keeps the request and the backend's text as the detail", () => {
    expect(loadFailureWords("Radarr", unavailable("Cannot connect to http://nas:7878: Connection refused")).detail).toBe(
      "GET /movies?refresh=true failed: 502: Radarr unavailable: Cannot connect to http://nas:7878: Connection refused",
    );
  });
});
