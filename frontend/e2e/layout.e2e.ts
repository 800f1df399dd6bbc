import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { screenshot, type Viewport } from "./support/browser";
import { expectCount, expectText, movieCards, moviesScreen, onDiskPanel, queuePanel, seriesHeader, showsScreen, tabButton } from "./support/ui";
import { useWorld } from "./support/world";

// Narrow windows: 700×450 CSS pixels is a 1400×900 window at 200 % zoom. And
// the keyboard in the movie grid.

const world = useWorld({ configured: true });

const titleBar = (page: Page) => page.getByRole("navigation");
const noHorizontalScroll = (page: Page) =>
  page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth);
const box = async (locator: Locator) => (await locator.boundingBox())!;

/** The index in the grid of the card that has the focus. */
const focusedCard = (page: Page) =>
  page.evaluate(() => Number(document.activeElement?.closest("[data-index]")?.getAttribute("data-index")));

describe.each<[string, Viewport, { queueBeside: boolean }]>([
  ["700×450 (200 % zoom)", { width: 700, height: 450 }, { queueBeside: false }],
  ["1024×700", { width: 1024, height: 700 }, { queueBeside: true }],
])("a window of %s", (_, viewport, { queueBeside }) => {
  it("fits: no horizontal scroll, a whole card, the panels that do not fit behind buttons", async () => {
    const page = await world.open({ viewport });
    const first = movieCards(page).first();
    await first.waitFor();
    expect(await noHorizontalScroll(page)).toBe(true);
    const card = await box(first);
    const grid = await box(page.getByRole("list", { name: "Movie grid" }).locator("xpath=../.."));
    expect(card.y + card.height).toBeLessThanOrEqual(grid.y + grid.height);
    expect(card.x + card.width).toBeLessThanOrEqual(viewport.width);
    await screenshot(page, `layout-${viewport.width}`);

    expect(await queuePanel(page).isVisible()).toBe(queueBeside);
    expect(await titleBar(page).getByRole("button", { name: /^Queue/ }).count()).toBe(queueBeside ? 0 : 1);
    expect(await onDiskPanel(page).count()).toBe(0);
    await titleBar(page).getByRole("button", { name: "On Disk" }).click();
    const onDisk = await box(onDiskPanel(page));
    expect(onDisk.x + onDisk.width).toBeLessThanOrEqual(viewport.width);
    await expectText(onDiskPanel(page), "🎬 On Disk");
    await page.keyboard.press("Escape");
    await expectCount(onDiskPanel(page), 0);
    if (!queueBeside) {
      await titleBar(page).getByRole("button", { name: /^Queue/ }).click();
      await expectText(queuePanel(page), "📋 Download Queue");
      await screenshot(page, `layout-${viewport.width}-queue`);
      await page.keyboard.press("Escape");
    }

    await tabButton(page, "📺 TV Shows").click();
    await seriesHeader(page, (await showsScreen(page).getByRole("group").first().getAttribute("aria-label"))!).click();
    await showsScreen(page).getByRole("checkbox", { name: /^Season / }).first().waitFor();
    expect(await noHorizontalScroll(page)).toBe(true);
    await tabButton(page, "⚙️ Settings").click();
    await page.getByRole("region", { name: "Radarr" }).waitFor();
    expect(await noHorizontalScroll(page)).toBe(true);
  });

  it("moves between cards with the arrow keys and toggles one with Space or Enter", async () => {
    const page = await world.open({ viewport });
    const cards = movieCards(page);
    await cards.nth(1).waitFor();
    const tops = await cards.evaluateAll((items) => items.map((item) => item.getBoundingClientRect().top));
    const columns = tops.filter((top) => top === tops[0]).length;

    // Tab reaches the grid at one card; the arrows move from there.
    await moviesScreen(page).getByRole("button", { name: /^(Hide watched|Show all)$/ }).focus();
    await page.keyboard.press("Tab");
    expect(await focusedCard(page)).toBe(0);
    await page.keyboard.press("ArrowRight");
    expect(await focusedCard(page)).toBe(1);
    await page.keyboard.press("ArrowDown");
    expect(await focusedCard(page)).toBe(1 + columns);
    await page.keyboard.press("ArrowLeft");
    expect(await focusedCard(page)).toBe(columns);

    const focused = cards.nth(columns).getByRole("button");
    await page.keyboard.press(" ");
    await expect.poll(() => focused.getAttribute("aria-pressed")).toBe("true");
    await page.keyboard.press("Enter");
    await expect.poll(() => focused.getAttribute("aria-pressed")).toBe("false");

    // End goes to the last card, drawn once the grid has scrolled to it.
    const count = Number((await moviesScreen(page).getByText(/ movies · /).textContent())!.split(" ")[0]);
    await page.keyboard.press("End");
    await expect.poll(() => focusedCard(page)).toBe(count - 1);
    await page.keyboard.press("Home");
    await expect.poll(() => focusedCard(page)).toBe(0);
  });
});
