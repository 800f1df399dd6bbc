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
// Exits with status 1 when a goal is missed.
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
// The search box goes through the texts these keys make, one keystroke each.
const KEYSTROKES = [..."engi", "Backspace", "Backspace", "Backspace", "Backspace", ..."sta", "Backspace", "r"];

const { values: options } = parseArgs({
  options: { movies: { type: "string", default: "20000" }, loads: { type: "string", default: "5" } },
});

const median = (numbers) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${value.toFixed(0)} ms`;
const loadAverage = () => os.loadavg().map((figure) => figure.toFixed(2)).join(" ");
const verdict = (met) => (met ? "met" : "MISSED");

// The helpers below run in the page (installed by an init script).

// Each frame until `ready()` holds, then the time right after that frame was
// painted (a message posted from the frame's animation callback is handled
// once the frame is out).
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

// The counter reads `counterText` and the grid's cards fill the visible part
// of the scroll area (or are all there).
function gridShows(counterText) {
  const toolbar = document.querySelector('section[aria-label="Movies"] [role="toolbar"]');
  const counter = [...(toolbar?.querySelectorAll("span") ?? [])].find((span) => / selected$/.test(span.textContent));
  const grid = document.querySelector('[aria-label="Movie grid"]');
  if (counter?.textContent !== counterText || !grid) return false;
  if (grid.children.length === Number(counterText.split(" ")[0])) return true;
  const last = grid.lastElementChild?.getBoundingClientRect();
  return !!last && last.bottom >= gridScroller().getBoundingClientRect().bottom;
}

function gridScroller() {
  return document.querySelector('[aria-label="Movie grid"]').parentElement.parentElement;
}

const pageHelpers = (counterText) => `
  window.paintedWhen = ${paintedWhen};
  window.gridShows = ${gridShows};
  window.gridScroller = ${gridScroller};
  window.gridPainted = paintedWhen(() => gridShows(${JSON.stringify(counterText)}));`;

async function measureLoad(browser, url, counterText) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  const posters = [];
  page.on("request", (request) => {
    const match = /\/MediaCover\/(\d+)\/poster/.exec(request.url());
    if (match) posters.push(Number(match[1]));
  });
  await page.addInitScript({ content: pageHelpers(counterText) });
  await page.goto(url);
  const timing = await page.evaluate(async () => {
    const painted = await window.gridPainted;
    const arrived = (name) =>
      performance.getEntriesByType("resource").find((entry) => entry.name.endsWith(name)).responseEnd;
    return { painted, listArrived: Math.max(arrived("/api/movies"), arrived("/api/plex/watched")) };
  });
  return { context, page, posters, timing };
}

/** Waits for the poster requests to settle; which of them are not for a card in the page. */
async function postersOutsideCards(page, posters) {
  for (let seen = -1; seen !== posters.length; ) {
    seen = posters.length;
    await page.waitForTimeout(300);
  }
  const cardIds = await page.evaluate(() =>
    [...document.querySelectorAll('[aria-label="Movie grid"] img')].map((img) =>
      Number(/MediaCover\/(\d+)\//.exec(img.src)[1]),
    ),
  );
  return { requested: posters.length, cards: cardIds.length, outside: posters.filter((id) => !cardIds.includes(id)) };
}

async function measureKeystrokes(page, unwatchedTitles) {
  await page.getByPlaceholder("Search movies…").click();
  let text = "";
  let previousCount = unwatchedTitles.length;
  const results = [];
  for (const key of KEYSTROKES) {
    text = key === "Backspace" ? text.slice(0, -1) : text + key;
    const count = unwatchedTitles.filter((title) => title.includes(text)).length;
    await page.evaluate((counterText) => {
      window.keystroke = new Promise((resolve) =>
        document.addEventListener(
          "keydown",
          (event) => paintedWhen(() => gridShows(counterText)).then((painted) => resolve(painted - event.timeStamp)),
          { once: true, capture: true },
        ),
      );
    }, `${count} movies · 0 selected`);
    await page.keyboard.press(key);
    const latency = await page.evaluate(() => window.keystroke);
    // A keystroke that leaves the count as it was cannot be told from no update at all.
    if (count !== previousCount) results.push({ text, count, latency });
    previousCount = count;
  }
  return results;
}

async function main() {
  const movies = Number(options.movies);
  const loads = Number(options.loads);
  const cores = os.cpus().length;
  console.log(`UI benchmark: ${movies} movies, ${loads} page loads; load average ${loadAverage()}, ${cores} cores`);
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
    // Folded as the screen's search folds them: without accents and letter case.
    const fold = (text) => text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
    const unwatchedTitles = library.filter((m) => !watchedIds.has(m.tmdbId)).map((m) => fold(m.title));

    const fromNavigation = [];
    const fromArrival = [];
    let last;
    for (let i = 0; i < loads; ++i) {
      await last?.context.close();
      last = await measureLoad(browser, backend.url, `${unwatchedTitles.length} movies · 0 selected`);
      const { painted, listArrived } = last.timing;
      fromNavigation.push(painted);
      fromArrival.push(painted - listArrived);
      console.log(
        `load ${i + 1}: grid painted ${ms(painted)} after navigation, ` +
          `${ms(painted - listArrived)} after the list arrived`,
      );
    }

    const cdp = await last.context.newCDPSession(last.page);
    await cdp.send("HeapProfiler.collectGarbage");
    const heap = await cdp.send("Runtime.getHeapUsage");

    const posterChecks = { "at the top": await postersOutsideCards(last.page, last.posters) };
    await last.page.evaluate(() => (gridScroller().scrollTop = gridScroller().scrollHeight / 2));
    last.posters.length = 0;
    posterChecks["in the middle"] = await postersOutsideCards(last.page, last.posters);
    await last.page.evaluate(() => (gridScroller().scrollTop = 0));

    const keystrokes = await measureKeystrokes(last.page, unwatchedTitles);
    await last.context.close();

    const gridMedian = median(fromArrival);
    const latencies = keystrokes.map((k) => k.latency);
    const keyMedian = median(latencies);
    const postersMet = Object.values(posterChecks).every((check) => check.outside.length === 0);
    console.log("");
    console.log(`grid painted after navigation:       median ${ms(median(fromNavigation))}`);
    console.log(
      `grid painted after the list arrived: median ${ms(gridMedian)} ` +
        `(goal ${GRID_GOAL_MS} ms: ${verdict(gridMedian <= GRID_GOAL_MS)})`,
    );
    console.log(
      `search keystroke to updated grid:    median ${ms(keyMedian)} of ${latencies.length}, ` +
        `max ${ms(Math.max(...latencies))} ` +
        `(goal under ${KEYSTROKE_GOAL_MS} ms: ${verdict(keyMedian < KEYSTROKE_GOAL_MS)})`,
    );
    console.log(`  ${keystrokes.map((k) => `"${k.text}" (${k.count}): ${ms(k.latency)}`).join(", ")}`);
    const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
    console.log(
      `JS heap after a load (after GC):     ${megabytes(heap.usedSize)} used of ${megabytes(heap.totalSize)}`,
    );
    for (const [where, check] of Object.entries(posterChecks))
      console.log(
        `posters ${where}: ${check.requested} requested for ${check.cards} cards in the page, ` +
          `${check.outside.length} for cards not near the viewport (${verdict(check.outside.length === 0)})`,
      );
    console.log(`load average at the end: ${loadAverage()}`);
    process.exitCode = gridMedian <= GRID_GOAL_MS && keyMedian < KEYSTROKE_GOAL_MS && postersMet ? 0 : 1;
  } finally {
    for (const stop of stops.reverse()) await stop();
  }
}

await main();
