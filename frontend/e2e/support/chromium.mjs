// @ts-check
import { chromium } from "playwright-core";

// Debian's Chromium, headless, with the flags this machine needs. Playwright
// gives every launch a fresh profile folder of its own and removes it on close;
// no browser is ever downloaded.
export const CHROMIUM = process.env.TROVELLA_CHROMIUM ?? "/usr/bin/chromium";
export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** The desktop window's inner size. */
export const VIEWPORT = { width: 1400, height: 900 };

export const launchChromium = () =>
  chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS, headless: true, timeout: 30_000 });
