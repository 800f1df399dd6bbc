// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { Volume } from "../../../lib/types";
import { settingsStore } from "../../../stores/settings-store";
import { type ApiServer, sendJson, startApiServer } from "../../../testing/api-server";
import { installWindowBridge } from "../../../testing/window-bridge";
import { DestinationCard } from "../destination-card";

const usb: Volume = { path: "/media/anna/USB STICK", label: "USB STICK", totalBytes: 64e9, freeBytes: 12.3e9, removable: true };
const system: Volume = { path: "/", label: "", totalBytes: 500e9, freeBytes: 100e9, removable: false };

let server: ApiServer;
let remove = () => {};
afterEach(async () => {
  cleanup();
  remove();
  await server.close();
});

async function renderCard(volumes: Volume[]) {
  server = await startApiServer({
    "GET /api/storage/volumes": (res) => sendJson(res, volumes),
    "GET /api/storage/scan": (res) => sendJson(res, { fileCount: 0, totalBytes: 0, files: [] }),
    "GET /api/storage/disk": (res) => sendJson(res, { totalBytes: 64e9, usedBytes: 0, freeBytes: 64e9 }),
  });
  settingsStore.getState().editSetting("storage", "movies_path", "/media/anna/USB STICK/Films");
  render(<DestinationCard icon="🎬" title="Movies Destination" pathKey="movies_path" />);
  return screen.getByRole("textbox", { name: "Folder Path" });
}

const moviesPath = () => settingsStore.getState().config.storage.movies_path;

describe("destination card", () => {
  it("offers the removable drives plugged in, each putting its root into the field", async () => {
    await renderCard([system, usb]);
    const drives = await screen.findByRole("group", { name: "Removable drives" });
    expect(drives.textContent).toBe("💾USB STICK12.3 GB free");
    await userEvent.click(screen.getByRole("button", { name: /USB STICK/ }));
    expect(moviesPath()).toBe("/media/anna/USB STICK");
  });

  it("opens the window's folder chooser at the field's folder and fills the field with the choice", async () => {
    const bridge = installWindowBridge();
    remove = bridge.remove;
    const field = await renderCard([]);
    expect(field.getAttribute("placeholder")).toBe("e.g. /media/USB/Movies/");
    await userEvent.click(screen.getByRole("button", { name: "Choose…" }));
    expect(bridge.posted).toEqual([{ kind: "choose-folder", request: expect.any(Number), start: "/media/anna/USB STICK/Films" }]);
    const [asked] = bridge.posted;
    if (asked.kind === "choose-folder") bridge.send({ kind: "folder-chosen", request: asked.request, path: "/media/anna/USB STICK/Movies" });
    await waitFor(() => expect(moviesPath()).toBe("/media/anna/USB STICK/Movies"));
    expect(screen.queryByRole("group", { name: "Removable drives" })).toBeNull();
  });

  it("has no chooser in a plain browser", async () => {
    await renderCard([]);
    expect(screen.queryByRole("button", { name: "Choose…" })).toBeNull();
  });
});
