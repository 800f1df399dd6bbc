// @ts-check
import { spawn } from "node:child_process";
import net from "node:net";

const STOP_GRACE_MS = 5000;
/** @type {Set<import("node:child_process").ChildProcess>} */
const running = new Set();

// A run that dies before its clean-up still takes its children along.
process.once("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

/**
 * @typedef {object} Child
 * @property {() => string} output everything the program wrote to stdout and stderr so far
 * @property {(pattern: RegExp, timeoutMs: number) => Promise<string>} waitFor resolves with the output once
 *   `pattern` matches it; fails when the program ends first or the time is up
 * @property {() => boolean} exited
 * @property {() => Promise<void>} stop SIGTERM, then SIGKILL after a grace period; resolves once the process is gone
 */

/**
 * @param {string} program
 * @param {string[]} args
 * @param {{ cwd?: string, env?: NodeJS.ProcessEnv }} [options]
 * @returns {Child}
 */
export function startChild(program, args, options = {}) {
  const child = spawn(program, args, {
    cwd: options.cwd,
    env: options.env ?? process.env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  running.add(child);
  let output = "";
  let ended = false;
  /** @type {Set<() => void>} */
  const listeners = new Set();
  const notify = () => listeners.forEach((listener) => listener());
  /** @param {Buffer} chunk */
  const collect = (chunk) => {
    output += chunk.toString("utf8");
    notify();
  };
  child.stdout.on("data", collect);
  child.stderr.on("data", collect);
  child.on("error", (error) => {
    output += `\n[${program}: ${error.message}]`;
  });
  /** @type {Promise<void>} */
  const closed = new Promise((resolve) =>
    child.on("close", () => {
      ended = true;
      running.delete(child);
      notify();
      resolve();
    }),
  );

  return {
    output: () => output,
    exited: () => ended,
    waitFor: (pattern, timeoutMs) =>
      new Promise((resolve, reject) => {
        const check = () => {
          if (pattern.test(output)) finish(() => resolve(output));
          else if (ended) finish(() => reject(new Error(`${program} ended before ${pattern}:\n${output}`)));
        };
        const timer = setTimeout(
          () => finish(() => reject(new Error(`${program}: no ${pattern} within ${timeoutMs} ms:\n${output}`))),
          timeoutMs,
        );
        /** @param {() => void} settle */
        const finish = (settle) => {
          clearTimeout(timer);
          listeners.delete(check);
          settle();
        };
        listeners.add(check);
        check();
      }),
    stop: async () => {
      if (ended) return;
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), STOP_GRACE_MS);
      await closed;
      clearTimeout(timer);
    },
  };
}

/**
 * A port of 127.0.0.1 that nothing listened on a moment ago.
 * @returns {Promise<number>}
 */
export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
  const { port } = /** @type {net.AddressInfo} */ (server.address());
  await new Promise((resolve) => server.close(resolve));
  return port;
}
