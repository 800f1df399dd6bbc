import { mkdtemp, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { startBackend, type Backend } from "./backend.mjs";
import { openApp, type Viewport } from "./browser";
import { launchChromium } from "./chromium.mjs";
import { startSampleServers, type SampleServers } from "./sample-servers.mjs";

export type World = {
  root: string;
  samples: SampleServers;
  backend: Backend;
  browser: Browser;
  /** The destination folders: those of the backend's settings when `configured`, else free for a test to pick. */
  moviesDest: string;
  tvDest: string;
  /** The UI in a page of its own, closed after the test, with the saved queue emptied first unless kept. */
  open: (options?: { keepQueue?: boolean; viewport?: Viewport }) => Promise<Page>;
};

type WorldOptions = {
  /** Start the backend with settings for the sample servers; without, it starts as a fresh install. */
  configured: boolean;
};

/**
 * Sample servers with their files, a backend and Chromium for the test file,
 * in a temporary folder removed afterwards. The returned object is filled in
 * by beforeAll. A script error in a page fails its test, and an internal
 * error of the backend (status 500) fails the file.
 */
export function useWorld(options: WorldOptions): World {
  const world = {} as World;
  const stops: Array<() => Promise<unknown>> = [];
  const contexts: BrowserContext[] = [];
  const pageErrors: string[] = [];
  world.open = async ({ keepQueue = false, viewport }: { keepQueue?: boolean; viewport?: Viewport } = {}) => {
    if (!keepQueue) await world.backend.api("/queue/saved", { movies: [], seasons: [] }, "PUT");
    const page = await openApp(world.browser, world.backend.url, viewport);
    page.on("pageerror", (error) => pageErrors.push(error.message));
    contexts.push(page.context());
    return page;
  };

  beforeAll(async () => {
    world.root = await mkdtemp(path.join(os.tmpdir(), "trovella-e2e-"));
    stops.push(() => rm(world.root, { recursive: true, force: true }));
    const backendDir = path.join(world.root, "app");
    world.samples = await startSampleServers({
      root: world.root,
      backendConfig: options.configured ? path.join(backendDir, "config.json") : undefined,
    });
    stops.push(world.samples.stop);
    world.backend = await startBackend(backendDir);
    stops.push(() => world.backend.stop());
    world.browser = await launchChromium();
    stops.push(() => world.browser.close());
    world.moviesDest = path.join(world.root, "drive", "Movies");
    world.tvDest = path.join(world.root, "drive", "TV");
  }, 90_000);

  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close();
    expect(pageErrors.splice(0)).toEqual([]);
  });

  afterAll(async () => {
    const log = world.backend?.log() ?? "";
    for (const stop of stops.reverse()) await stop();
    expect(log.split("\n").filter((line) => /" 500$/.test(line))).toEqual([]);
  }, 30_000);

  return world;
}
