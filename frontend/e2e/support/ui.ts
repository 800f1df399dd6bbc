import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";

// The screens' landmarks and a few waits, by role and text as a person finds them.

export const WAIT_MS = 15_000;

export const tabButton = (page: Page, label: "🎬 Movies" | "📺 TV Shows" | "⚙️ Settings") =>
  page.getByRole("navigation").getByRole("button", { name: label, exact: true });
export const moviesScreen = (page: Page) => page.getByRole("region", { name: "Movies", exact: true });
export const showsScreen = (page: Page) => page.getByRole("region", { name: "TV Shows", exact: true });
export const queuePanel = (page: Page) => page.getByRole("complementary", { name: "Download Queue" });
export const onDiskPanel = (page: Page) => page.getByRole("complementary", { name: "On Disk" });

export const movieCards = (page: Page) => moviesScreen(page).getByRole("listitem");
/** The card whose title is exactly `title`. */
export const movieCard = (page: Page, title: string) =>
  movieCards(page).filter({ has: page.getByText(title, { exact: true }) }).getByRole("button");

export const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** A series' card. */
export const seriesCard = (page: Page, title: string) => showsScreen(page).getByRole("group", { name: title, exact: true });
/** The header of a series' card, which expands it. */
export const seriesHeader = (page: Page, title: string) =>
  showsScreen(page).getByRole("button", { name: new RegExp(`^${escapeRegExp(title)}`) });
/** The checkbox of a season's row in an expanded series card, which selects it. */
export const seasonRow = (page: Page, seasonNumber: number) =>
  showsScreen(page).getByRole("checkbox", { name: new RegExp(`^Season ${seasonNumber}\\b`) });
/** The whole row of a season: its checkbox, its switch and its episodes. */
export const seasonBlock = (page: Page, seasonNumber: number) =>
  showsScreen(page).getByRole("group", { name: `Season ${seasonNumber}`, exact: true });

/** The whole run at a glance: its overall progress, then its summary. */
export const runProgress = (page: Page) => queuePanel(page).getByRole("status", { name: "Run progress" });

/** The queue's main button: "⬇ Start Download", or "✕ Abort" during a run. */
export const mainButton = (page: Page) => queuePanel(page).getByRole("button", { name: /Start Download|Abort/ });

export const queuedMovie = (page: Page, title: string) =>
  queuePanel(page).getByRole("listitem", { name: title, exact: true });
export const queuedSeason = (page: Page, seriesTitle: string, seasonNumber: number) =>
  queuePanel(page).getByRole("listitem", { name: `${seriesTitle} season ${seasonNumber}`, exact: true });

export const textOf = async (locator: Locator) => (await locator.textContent()) ?? "";

/** Waits until the element's text contains `expected` (or matches it). */
export const expectText = (locator: Locator, expected: string | RegExp, timeout = WAIT_MS) =>
  expect.poll(() => textOf(locator), { timeout }).toMatch(expected);

/** Waits until `locator` matches `count` elements. */
export const expectCount = (locator: Locator, count: number, timeout = WAIT_MS) =>
  expect.poll(() => locator.count(), { timeout }).toBe(count);
