// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Movie } from "../../../lib/types";
import { type ApiServer, sendJson, startApiServer } from "../../../testing/api-server";

const movie: Movie = {
  id: 1,
  title: "Heat",
  year: 1995,
  tmdbId: 949,
  filePath: "/movies/Heat (1995)/Heat.mkv",
  fileSizeBytes: 1000,
  quality: "",
  posterUrl: null,
};

let server: ApiServer;
beforeEach(async () => {
  vi.resetModules();
  server = await startApiServer({
    "POST /api/queue/check": (res) =>
      sendJson(res, { needed_bytes: 0, skipped_bytes: 1000, skipped_count: 1, item_exists: { "movie-1": true } }),
  });
});
afterEach(async () => {
  cleanup();
  await server.close();
});

describe("selection marks", () => {
  it("marks what the check finds on disk and clears the marks once nothing is selected", async () => {
    const { useSelectionMarks } = await import("../use-selection-marks");
    const { appStore } = await import("../../../stores/app-store");
    appStore.getState().addMovie(movie);
    const { result, rerender } = renderHook(({ movies }) => useSelectionMarks(movies, 0), {
      initialProps: { movies: 1 },
    });
    await waitFor(() => expect(result.current).toEqual({ marks: { "movie-1": true }, subtitles: {} }));

    appStore.getState().removeMovie(movie.id);
    rerender({ movies: 0 });
    await waitFor(() => expect(result.current).toEqual({ marks: {}, subtitles: {} }));
    expect(server.requests).toHaveLength(1);
  });
});
