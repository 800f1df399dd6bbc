// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { Volume } from "../../../lib/types";
import { type ApiServer, type Route, sendJson, startApiServer } from "../../../testing/api-server";
import { EjectDrive } from "../eject-drive";
import { runDestinationsStore } from "../run-destinations";
import { runStore } from "../run-store";
import { endTotals, startTotals } from "../run-totals";

const stick: Volume = { path: "/media/anna/USB", label: "", totalBytes: 64e9, freeBytes: 1e9, removable: true };

let server: ApiServer;
afterEach(async () => {
  cleanup();
  await server.close();
});

async function afterARunTo(folders: string[], eject: Route) {
  server = await startApiServer({
    "GET /api/storage/volumes": (res) => sendJson(res, [{ ...stick, removable: false, path: "/" }, stick]),
    "POST /api/storage/eject": eject,
  });
  runDestinationsStore.setState({ folders });
  runStore.setState({ running: false, totals: endTotals(startTotals([], {}, 0), false, 1000) });
  render(<EjectDrive />);
}

describe("eject after a run", () => {
  it("ejects the one removable drive of the run's destinations", async () => {
    await afterARunTo(["/media/anna/USB/Movies", "/media/anna/USB/TV"], (res) => sendJson(res, { path: stick.path, label: "" }));
    await userEvent.click(await screen.findByRole("button", { name: "⏏ Eject USB" }));
    expect((await screen.findByRole("status")).textContent).toBe("✓ USB can be unplugged");
    expect(JSON.parse(server.requests.find((r) => r.url === "/api/storage/eject")!.body)).toEqual({
      path: "/media/anna/USB/Movies",
    });
  });

  it("tells the backend's reason when the drive is in use", async () => {
    const reason = "The drive is in use; close the programs that use it and try again";
    await afterARunTo(["/media/anna/USB/Movies"], (res) => sendJson(res, { detail: reason }, 409));
    await userEvent.click(await screen.findByRole("button", { name: "⏏ Eject USB" }));
    expect((await screen.findByRole("alert")).textContent).toBe(reason);
    expect(screen.getByRole("button", { name: "⏏ Eject USB" })).toBeTruthy();
  });

  it("offers nothing when a destination lies elsewhere", async () => {
    await afterARunTo(["/media/anna/USB/Movies", "/home/anna/TV"], (res) => sendJson(res, {}));
    await waitFor(() => expect(server.requests.map((r) => r.url)).toContain("/api/storage/volumes"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByRole("button")).toBeNull();
  });
});
