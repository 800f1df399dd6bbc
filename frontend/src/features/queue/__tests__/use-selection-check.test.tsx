// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../../../lib/settings";
import type { Movie, SavedQueue } from "../../../lib/types";
import { type ApiServer, sendJson, startApiServer } from "../../../testing/api-server";

const movie = (id: number): Movie => ({
  id,
  title: `Film ${id}`,
  year: 1995,
  tmdbId: id,
  filePath: `/movies/Film ${id}/film.mkv`,
  fileSizeBytes: 1000,
  quality: "",
  posterUrl: null,
});
const storage = { ...DEFAULT_SETTINGS.storage, movies_path: "/media/usb/Movies" };

let server: ApiServer;
let answerFirst!: () => void;
beforeEach(async () => {
  vi.resetModules();
  const firstAnswered = new Promise<void>((resolve) => (answerFirst = resolve));
  let checks = 0;
  server = await startApiServer({
    // The first check answers last, and says what was true before the second.
    "POST /api/queue/check": async (res, req) => {
      const ids: string[] = JSON.parse(req.body).items.map((item: { id: string }) => item.id);
      if (++checks === 1) await firstAnswered;
      const exists = Object.fromEntries(ids.map((id) => [id, checks > 1 || id === "movie-1"]));
      sendJson(res, { needed_bytes: checks * 100, skipped_count: 0, item_exists: exists });
    },
  });
});
afterEach(async () => {
  cleanup();
  await server.close();
});

describe("the selection's check", () => {
  it("keeps the newest check's answer when an older one arrives later, and clears with the selection", async () => {
    const { useSelectionCheck } = await import("../use-selection-check");
    const { result, rerender } = renderHook(({ queue }: { queue: SavedQueue }) => useSelectionCheck(queue, storage), {
      initialProps: { queue: { movies: [movie(1)], seasons: [] } },
    });
    rerender({ queue: { movies: [movie(1), movie(2)], seasons: [] } });
    await waitFor(() =>
      expect(result.current).toEqual({ marks: { "movie-1": true, "movie-2": true }, subtitles: {}, neededBytes: 200 }),
    );
    answerFirst();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(result.current.neededBytes).toBe(200);

    // The same items again need no new check; none at all clear what was said.
    rerender({ queue: { movies: [movie(1), movie(2)], seasons: [] } });
    rerender({ queue: { movies: [], seasons: [] } });
    await waitFor(() => expect(result.current).toEqual({ marks: {}, subtitles: {}, neededBytes: undefined }));
    expect(server.requests).toHaveLength(2);
  });
});
