import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { VIEWPORT } from "./chromium.mjs";
import { SCREENSHOT_DIR } from "./locations.mjs";

export type Viewport = { width: number; height: number };

/** A page of its own (fresh storage) on the backend's UI; actions wait up to 15 s for their element. */
export async function openApp(browser: Browser, url: string, viewport: Viewport = VIEWPORT): Promise<Page> {
  const context = await browser.newContext({ viewport });
  context.setDefaultTimeout(15_000);
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

/** Keeps a picture of the page under test-artifacts/ui/ for people to look at, with transitions at their end. */
export async function screenshot(page: Page, name: string) {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(SCREENSHOT_DIR, `${name}.png`), animations: "disabled" });
}
