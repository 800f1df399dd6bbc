// @ts-check
import { copyFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { freePort, startChild } from "./child-process.mjs";
import { BACKEND_EXE } from "./locations.mjs";

/**
 * @typedef {object} Backend
 * @property {string} url
 * @property {string} dir the folder holding the backend's copy, its config.json and app.log
 * @property {<T>(apiPath: string, body?: unknown, method?: string) => Promise<T>} api a GET (or, with a body, a
 *   POST or `method`) of the backend's API from the caller itself, answered as parsed JSON (undefined for none)
 * @property {() => string} log
 * @property {() => Promise<void>} stop
 */

/**
 * The built backend, copied into `dir` (where a config.json may already lie)
 * so that its settings and log stay there, with a secret key of its own under
 * `dir`/config-home. Started on a free port of 127.0.0.1.
 * @param {string} dir
 * @returns {Promise<Backend>}
 */
export async function startBackend(dir) {
  await mkdir(dir, { recursive: true });
  const exe = path.join(dir, "backend");
  await copyFile(BACKEND_EXE, exe);
  const port = await freePort();
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(dir, "config-home") };
  const child = startChild(exe, ["--port", String(port)], { cwd: dir, env });
  const url = `http://127.0.0.1:${port}`;

  /** @type {Backend["api"]} */
  const api = async (apiPath, body, method = "POST") => {
    /** @type {RequestInit} */
    const init =
      body === undefined ? {} : { method, headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
    const response = await fetch(`${url}/api${apiPath}`, init);
    if (!response.ok) throw new Error(`${apiPath}: ${response.status} ${await response.text()}`);
    return response.status === 204 ? /** @type {any} */ (undefined) : response.json();
  };

  const deadline = Date.now() + 15_000;
  for (;;) {
    try {
      await api("/health");
      break;
    } catch (error) {
      if (child.exited() || Date.now() > deadline) {
        await child.stop();
        throw new Error(`the backend did not come up on ${url}: ${error}\n${child.output()}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  return { url, dir, api, log: child.output, stop: child.stop };
}
