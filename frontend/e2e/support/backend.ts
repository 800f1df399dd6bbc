import { copyFile, mkdir } from "node:fs/promises";
import net from "node:net";
import path from "node:path";
import { startChild } from "./child-process";
import { BACKEND_EXE } from "./locations";

export type Backend = {
  url: string;
  /** The folder holding the backend's copy, its config.json and app.log. */
  dir: string;
  /** A GET or POST of the backend's API from the test itself, answered as parsed JSON. */
  api: <T>(apiPath: string, body?: unknown) => Promise<T>;
  log: () => string;
  stop: () => Promise<void>;
};

/** A port of 127.0.0.1 that nothing listened on a moment ago. */
export async function freePort(): Promise<number> {
  const server = net.createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as net.AddressInfo;
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/**
 * The built backend, copied into `dir` (where a config.json may already lie)
 * so that its settings and log stay there, with a secret key of its own under
 * `dir`/config-home. Started on a free port of 127.0.0.1.
 */
export async function startBackend(dir: string): Promise<Backend> {
  await mkdir(dir, { recursive: true });
  const exe = path.join(dir, "backend");
  await copyFile(BACKEND_EXE, exe);
  const port = await freePort();
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(dir, "config-home") };
  const child = startChild(exe, ["--port", String(port)], { cwd: dir, env });
  const url = `http://127.0.0.1:${port}`;

  const api = async <T>(apiPath: string, body?: unknown): Promise<T> => {
    const init: RequestInit =
      body === undefined
        ? {}
        : { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
    const response = await fetch(`${url}/api${apiPath}`, init);
    if (!response.ok) throw new Error(`${apiPath}: ${response.status} ${await response.text()}`);
    return (await response.json()) as T;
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
