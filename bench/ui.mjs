#!/usr/bin/env node
// UI benchmark: the Movies screen over a large library in headless Chromium,
// against the built backend and the sample servers.
//
//   node bench/ui.mjs [--movies 20000] [--loads 5]
//
// Measures, for each page load, the time from navigation to the movie grid
// painted for the whole list, and from the arrival of the movie list (and the
// watched state, which the screen waits for too) to that paint; then the
// time from a keystroke in the search box to the updated grid painted
// (median of several keystrokes), the JS heap after a load, and whether a
// poster request went out for a card that is not near the viewport.
// Needs `scripts/build.sh backend sample-servers`.
import { mkdtemp, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { startBackend } from "../frontend/e2e/support/backend.mjs";
import { VIEWPORT, launchChromium } from "../frontend/e2e/support/chromium.mjs";
import { startSampleServers } from "../frontend/e2e/support/sample-servers.mjs";

const GRID_GOAL_MS = 1500;
const KEYSTROKE_GOAL_MS = 100;
// The search box goes through these texts, one keystroke each.
const KEYSTROKES = ["e", "n", "g", "i", "Backspace", "Backspace", "Backspace", "Backspace", "s", "t", "a", "Backspace", "r"];

const { values: options } = parseArgs({
  options: { movies: { type: "string", default: "20000" }, loads: { type: "string", default: "5" } },
});

const median = (numbers) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${value.toFixed(0)} ms`;
const load = () => os.loadavg().map((figure) => figure.toFixed(2)).join(" ");

// Runs in the page. Each frame until `ready()` holds, then reports the time
// right after that frame was painted (a message posted from the frame's
// animation callback is handled once the frame is out).
function paintedWhen(ready) {
  return new Promise((resolve) => {
    const frame = () => {
      if (!ready()) return requestAnimationFrame(frame);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    };
    requestAnimationFrame(frame);
  });
}

// Runs in the page: the counter reads `counterText` and the grid's cards fill
// the visible part of the scroll area (or are all there).
function gridShows(counterText) {
  const screen = document.querySelector('section[aria-label="Movies"]');
  const counter = [...(screen?.querySelectorAll("span") ?? [])].find((span) => / movies · \d+ selected$/.test(span.textContent));
  const grid = screen?.querySelector('[aria-label="Movie grid"]');
  if (!counter || counter.textContent !== counterText || !grid) return false;
  const shown = Number(counterText.split(" ")[0]);
  if (grid.children.length === shown) return true;
  const scroller = grid.parentElement.parentElement;
  const last = grid.lastElementChild?.getBoundingClientRect();
  return !!last && last.bottom >= scroller.getBoundingClientRect().bottom;
}

async function measureLoad(browser, url, counterText) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  const posters = [];
  page.on("request", (request) => {
    const match = /\/MediaCover\/(\d+)\/poster/.exec(request.url());
    if (match) posters.push(Number(match[1]));
  });
  await page.addInitScript({
    content: `window.__paintedWhen = ${paintedWhen};
      window.__gridShows = ${gridShows};
      window.__gridPainted = window.__paintedWhen(() => window.__gridShows(${JSON.stringify(counterText)}));`,
  });
  await page.goto(url);
  const timing = await page.evaluate(async () => {
    const painted = await window.__gridPainted;
    const arrived = (name) => performance.getEntriesByType("resource").find((entry) => entry.name.endsWith(name)).responseEnd;
    return { painted, listArrived: Math.max(arrived("/api/movies"), arrived("/api/plex/watched")) };
  });
  return { context, page, posters, timing };
}

/** The ids of the cards in the page, and that every poster asked for so far belongs to one. */
async function postersNearViewport(page, posters) {
  // Let the images of the cards just drawn start loading.
  for (let seen = -1; seen !== posters.length; ) {
    seen = posters.length;
    await page.waitForTimeout(300);
  }
  const cardIds = await page.evaluate(() =>
    [...document.querySelectorAll('[aria-label="Movie grid"] img')].map((img) => Number(/MediaCover\/(\d+)\//.exec(img.src)[1])),
  );
  const outside = posters.filter((id) => !cardIds.includes(id));
  return { requested: posters.length, cards: cardIds.length, outside };
}

async function measureKeystrokes(page, unwatchedTitles) {
  const search = page.getByPlaceholder("Search movies…");
  await search.click();
  let text = "";
  let previousCount = unwatchedTitles.length;
  const latencies = [];
  for (const key of KEYSTROKES) {
    text = key === "Backspace" ? text.slice(0, -1) : text + key;
    const count = unwatchedTitles.filter((title) => title.includes(text.toLowerCase())).length;
    const counterText = `${count} movies · 0 selected`;
    await page.evaluate((counterText) => {
      window.__keystroke = new Promise((resolve) =>
        document.addEventListener(
          "keydown",
          (event) => {
            const pressed = event.timeStamp;
            window.__paintedWhen(() => window.__gridShows(counterText)).then((painted) => resolve(painted - pressed));
          },
          { once: true, capture: true },
        ),
      );
    }, counterText);
    await page.keyboard.press(key);
    const latency = await page.evaluate(() => window.__keystroke);
    // A keystroke that leaves the count as it was cannot be told from no update at all.
    if (count !== previousCount) latencies.push({ text, count, latency });
    previousCount = count;
  }
  return latencies;
}

async function main() {
  const movies = Number(options.movies);
  const loads = Number(options.loads);
  console.log(`UI benchmark: ${movies} movies, ${loads} page loads; load average ${load()} on ${os.cpus().length} cores`);
  const root = await mkdtemp(path.join(os.tmpdir(), "trovella-bench-ui-"));
  const stops = [() => rm(root, { recursive: true, force: true })];
  try {
    const samples = await startSampleServers({
      root,
      movies,
      series: 20,
      writeFiles: false,
      backendConfig: path.join(root, "app", "config.json"),
    });
    stops.push(samples.stop);
    const backend = await startBackend(path.join(root, "app"));
    stops.push(backend.stop);
    const browser = await launchChromium();
    stops.push(() => browser.close());

    // The backend's first list comes from Radarr; the page loads get it from its cache.
    const fetchStart = performance.now();
    const [library, watched] = await Promise.all([backend.api("/movies"), backend.api("/plex/watched")]);
    console.log(`backend: first movie list from Radarr in ${ms(performance.now() - fetchStart)}`);
    const watchedIds = new Set(watched.movies);
    const unwatchedTitles = library.filter((movie) => !watchedIds.has(movie.tmdbId)).map((m) => m.title.toLowerCase());
    const counterText = `${unwatchedTitles.length} movies · 0 selected`;

    const fromNavigation = [];
    const fromArrival = [];
    let last;
    for (let i = 0; i < loads; ++i) {
      if (last) await last.context.close();
      last = await measureLoad(browser, backend.url, counterText);
      fromNavigation.push(last.timing.painted);
      fromArrival.push(last.timing.painted - last.timing.listArrived);
      console.log(
        `load ${i + 1}: grid painted ${ms(last.timing.painted)} after navigation, ` +
          `${ms(last.timing.painted - last.timing.listArrived)} after the list arrived`,
      );
    }

    const cdp = await last.context.newCDPSession(last.page);
    await cdp.send("HeapProfiler.collectGarbage");
    const heap = await cdp.send("Runtime.getHeapUsage");

    const atTop = await postersNearViewport(last.page, last.posters);
    await last.page.evaluate(() => {
      const grid = document.querySelector('[aria-label="Movie grid"]');
      const scroller = grid.parentElement.parentElement;
      scroller.scrollTop = scroller.scrollHeight / 2;
    });
    last.posters.length = 0;
    const inTheMiddle = await postersNearViewport(last.page, last.posters);
    await last.page.evaluate(() => {
      document.querySelector('[aria-label="Movie grid"]').parentElement.parentElement.scrollTop = 0;
    });

    const keystrokes = await measureKeystrokes(last.page, unwatchedTitles);
    await last.context.close();

    const gridMedian = median(fromArrival);
    const keyMedian = median(keystrokes.map((k) => k.latency));
    const postersOk = atTop.outside.length === 0 && inTheMiddle.outside.length === 0;
    console.log("");
    console.log(`grid painted after navigation:       median ${ms(median(fromNavigation))}`);
    console.log(
      `grid painted after the list arrived: median ${ms(gridMedian)} (goal ${GRID_GOAL_MS} ms: ${gridMedian <= GRID_GOAL_MS ? "met" : "MISSED"})`,
    );
    console.log(
      `search keystroke to updated grid:    median ${ms(keyMedian)} of ${keystrokes.length}, ` +
        `max ${ms(Math.max(...keystrokes.map((k) => k.latency)))} (goal ${KEYSTROKE_GOAL_MS} ms: ${keyMedian < KEYSTROKE_GOAL_MS ? "met" : "MISSED"})`,
    );
    console.log(`  ${keystrokes.map((k) => `"${k.text}" (${k.count}): ${ms(k.latency)}`).join(", ")}`);
    console.log(`JS heap after a load (after GC):     ${(heap.usedSize / 1e6).toFixed(1)} MB used of ${(heap.totalSize / 1e6).toFixed(1)} MB`);
    for (const [where, check] of [["at the top", atTop], ["in the middle", inTheMiddle]])
      console.log(
        `posters ${where}: ${check.requested} requested for ${check.cards} cards in the page, ` +
          `${check.outside.length} for cards not near the viewport`,
      );
    console.log(`load average at the end: ${load()}`);
    process.exitCode = gridMedian <= GRID_GOAL_MS && keyMedian < KEYSTROKE_GOAL_MS && postersOk ? 0 : 1;
  } finally {
    for (const stop of stops.reverse()) await stop();
  }
}

await main();
