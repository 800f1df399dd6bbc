import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../../lib/settings";
import { type ApiServer, sendJson, startApiServer } from "../../testing/api-server";
import { createSettingsStore } from "../settings-store";

let server: ApiServer;
afterEach(async () => {
  vi.useRealTimers();
  await server.close();
});

describe("settings store", () => {
  it("merges the loaded record and marks the load finished", async () => {
    server = await startApiServer({
      "GET /api/settings": (res) => sendJson(res, { plex: { host: "nas", port: 1, token: "t" }, storage: { tv_path: "T" } }),
    });
    const store = createSettingsStore();
    await store.getState().loadSettings();
    expect(store.getState().loaded).toBe(true);
    expect(store.getState().config.plex.host).toBe("nas");
    expect(store.getState().config.storage).toEqual({ ...DEFAULT_SETTINGS.storage, tv_path: "T" });
  });

  it("keeps the defaults when the settings can't be read", async () => {
    server = await startApiServer({ "GET /api/settings": (res) => sendJson(res, "Internal Server Error", 500) });
    const store = createSettingsStore();
    await store.getState().loadSettings();
    expect(store.getState()).toMatchObject({ loaded: true, config: DEFAULT_SETTINGS });
  });

  it("stores typed text as it is and saves the whole record", async () => {
    server = await startApiServer({ "POST /api/settings": (res) => sendJson(res, {}) });
    const store = createSettingsStore();
    store.getState().editSetting("plex", "port", "32401");
    store.getState().editSetting("storage", "skip_existing", false);
    await store.getState().saveSettings();
    const saved = JSON.parse(server.requests[0].body);
    expect(saved.plex.port).toBe("32401");
    expect(saved.storage.skip_existing).toBe(false);
    expect(saved.radarr).toEqual(DEFAULT_SETTINGS.radarr);
  });

  it("shows saved for three seconds, and a failure until the next press", async () => {
    let status = 200;
    server = await startApiServer({ "POST /api/settings": (res) => sendJson(res, {}, status) });
    const store = createSettingsStore();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });

    await store.getState().saveSettings();
    expect(store.getState()).toMatchObject({ saving: false, saveStatus: "saved" });
    vi.advanceTimersByTime(2999);
    expect(store.getState().saveStatus).toBe("saved");
    vi.advanceTimersByTime(1);
    expect(store.getState().saveStatus).toBe("none");

    status = 422;
    await store.getState().saveSettings();
    vi.advanceTimersByTime(10_000);
    expect(store.getState().saveStatus).toBe("failed");
    expect(error).toHaveBeenCalledWith("Save failed:", expect.objectContaining({ message: "POST /settings failed: 422" }));
  });

  it("does not let an earlier save's timer clear a later save's status", async () => {
    server = await startApiServer({ "POST /api/settings": (res) => sendJson(res, {}) });
    const store = createSettingsStore();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await store.getState().saveSettings();
    vi.advanceTimersByTime(2000);
    await store.getState().saveSettings();
    vi.advanceTimersByTime(2000);
    expect(store.getState().saveStatus).toBe("saved");
  });
});
