import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { screenshot } from "./support/browser";
import { freePort } from "./support/child-process.mjs";
import { SAMPLE_API_KEY, SAMPLE_PLEX_TOKEN } from "./support/sample-servers.mjs";
import { expectText, moviesScreen, tabButton, textOf } from "./support/ui";
import { useWorld } from "./support/world";

// A fresh install: no settings yet. The user is sent to the Settings screen,
// enters and tests the connections, picks the destinations and saves.

const world = useWorld({ configured: false });

const card = (page: Page, name: string) => page.getByRole("region", { name, exact: true });
const banner = (page: Page) => page.getByRole("alert").filter({ hasText: "Setup incomplete" });

describe("settings", () => {
  it("starts with the setup banner listing everything that is missing", async () => {
    const page = await world.open();
    const missing = [
      "Radarr host / API key",
      "Sonarr host / API key",
      "Plex host / token",
      "Movies destination folder",
      "TV destination folder",
    ];
    await expectText(banner(page), `⚠ Setup incomplete:${missing.join(" · ")}`);
    // A first start is no failure: the banner says what to do, the screen only says it quietly.
    await expectText(moviesScreen(page), "Radarr is not set up yet: enter its address and API key in Settings.");
    expect(await moviesScreen(page).getByRole("alert").count()).toBe(0);
    await screenshot(page, "setup-banner");
    await banner(page).getByRole("button", { name: "Go to Settings" }).click();
    await expectText(card(page, "Radarr"), "Not tested");
  });

  it("edits, tests, saves and reloads the settings", async () => {
    const { samples, moviesDest: movies, tvDest: tv } = world;
    await mkdir(path.join(movies, "Film (2001)"), { recursive: true });
    await writeFile(path.join(movies, "Film (2001)", "Film (2001).mkv"), "x".repeat(1500));
    await writeFile(path.join(movies, "notes.txt"), "not a video");
    await mkdir(tv, { recursive: true });

    const page = await world.open();
    await tabButton(page, "⚙️ Settings").click();
    const fill = async (cardName: string, label: string, text: string) =>
      card(page, cardName).getByLabel(label, { exact: true }).fill(text);

    await fill("Plex Media Server", "Host / IP", "127.0.0.1");
    await fill("Plex Media Server", "Port", String(samples.plexPort));
    await fill("Sonarr", "Host / IP", "127.0.0.1");
    await fill("Sonarr", "Port", String(samples.sonarrPort));

    // A wrong key and a wrong token say so.
    const test = (name: string) => card(page, name).getByRole("button", { name: "⚡ Test Connection" }).click();
    await fill("Plex Media Server", "Plex Token", "wrong");
    await fill("Sonarr", "API Key", "wrong");
    await test("Plex Media Server");
    await test("Sonarr");
    await expectText(card(page, "Sonarr"), "⚡ Test ConnectionWrong API key (HTTP 401)");
    await expectText(card(page, "Plex Media Server"), "⚡ Test ConnectionPlex refused the token (HTTP 401)HTTP 401: <html>");
    expect(await textOf(card(page, "Sonarr").getByRole("status"))).toBe("Failed");

    await fill("Plex Media Server", "Plex Token", SAMPLE_PLEX_TOKEN);
    await fill("Sonarr", "API Key", SAMPLE_API_KEY);
    await fill("Radarr", "Host / IP", "127.0.0.1");
    await fill("Radarr", "API Key", SAMPLE_API_KEY);
    await expectText(banner(page), "Setup incomplete:Movies destination folder · TV destination folder");

    // First a Radarr port where nothing answers.
    const closedPort = await freePort();
    await fill("Radarr", "Port", String(closedPort));
    for (const name of ["Plex Media Server", "Sonarr", "Radarr"]) await test(name);
    await expectText(card(page, "Plex Media Server").getByRole("status"), "Connected");
    await expectText(card(page, "Sonarr").getByRole("status"), "Connected");
    await expectText(card(page, "Radarr").getByRole("status"), "Failed");
    await expectText(card(page, "Radarr"), `⚡ Test ConnectionNo answer from 127.0.0.1:${closedPort}: Connection refused`);
    await fill("Radarr", "Port", String(samples.radarrPort));
    await card(page, "Radarr").getByRole("button", { name: "⚡ Test Connection" }).click();
    await expectText(card(page, "Radarr").getByRole("status"), "Connected");
    await screenshot(page, "settings-connections");

    await page.getByRole("button", { name: "📁 Storage" }).click();
    const moviesCard = card(page, "Movies Destination");
    await moviesCard.getByLabel("Folder Path").fill(movies);
    await card(page, "TV Shows Destination").getByLabel("Folder Path").fill(tv);
    await expectText(moviesCard, /: drive.+ free after queue/);
    await expectText(moviesCard, "Already in this folder↺ Rescan1Files1.5 KBTotal");
    await expectText(moviesCard, "Film (2001).mkv");
    await fill("Radarr Path Mapping", "Server path prefix", "/data/media/movies");
    await fill("Radarr Path Mapping", "Local path prefix", path.join(samples.mediaDir, "movies"));
    const skipExisting = page.getByRole("switch", { name: "Skip files already at destination" });
    await skipExisting.click();
    await expect.poll(() => skipExisting.getAttribute("aria-checked")).toBe("false");
    const verifyCopies = page.getByRole("switch", { name: "Verify copies" });
    expect(await verifyCopies.getAttribute("aria-checked")).toBe("false");
    await verifyCopies.click();
    const copySubtitles = page.getByRole("switch", { name: "Copy subtitles" });
    expect(await copySubtitles.getAttribute("aria-checked")).toBe("true");
    await copySubtitles.click();
    await expect.poll(() => banner(page).count()).toBe(0);
    await screenshot(page, "settings-storage");

    await page.getByRole("button", { name: "Save Settings" }).click();
    await page.getByText("✓ Saved").waitFor();

    // What was saved: ports as numbers, secrets protected, the switch off.
    const saved = JSON.parse(await readFile(path.join(world.backend.dir, "config.json"), "utf8"));
    expect(saved.radarr.port).toBe(samples.radarrPort);
    expect(saved.plex.port).toBe(samples.plexPort);
    for (const secret of [saved.plex.token, saved.sonarr.api_key, saved.radarr.api_key])
      expect(secret).toMatch(/^trvl:v1:/);
    expect(saved.storage).toMatchObject({
      movies_path: movies,
      tv_path: tv,
      skip_existing: false,
      verify_copies: true,
      copy_subtitles: false,
    });

    // A new start of the UI reads them back; the library loads with them.
    await page.reload();
    await expectText(moviesScreen(page), / movies · 0 selected/);
    expect(await banner(page).count()).toBe(0);
    await tabButton(page, "⚙️ Settings").click();
    await page.getByRole("button", { name: "🔗 Connections" }).click();
    const radarrPort = card(page, "Radarr").getByLabel("Port", { exact: true });
    expect(await radarrPort.inputValue()).toBe(String(samples.radarrPort));
    expect(await card(page, "Plex Media Server").getByLabel("Plex Token").inputValue()).toBe(SAMPLE_PLEX_TOKEN);
    await page.getByRole("button", { name: "📁 Storage" }).click();
    expect(await card(page, "Movies Destination").getByLabel("Folder Path").inputValue()).toBe(movies);
    expect(await skipExisting.getAttribute("aria-checked")).toBe("false");
    expect(await verifyCopies.getAttribute("aria-checked")).toBe("true");
    expect(await copySubtitles.getAttribute("aria-checked")).toBe("false");
  });
});
