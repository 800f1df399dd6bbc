// @ts-check
import path from "node:path";
import { fileURLToPath } from "node:url";

// Where the browser tests and the UI benchmark find the built programs and
// leave their screenshots.

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const BUILD_DIR = process.env.TROVELLA_BUILD_DIR ?? path.join(REPO_ROOT, "build");
export const BACKEND_EXE = path.join(BUILD_DIR, "backend", "backend");
export const SAMPLE_SERVERS_EXE = path.join(BUILD_DIR, "tools", "sample-servers");
export const SCREENSHOT_DIR = path.join(REPO_ROOT, "test-artifacts", "ui");
