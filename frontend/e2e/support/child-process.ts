import { spawn, type ChildProcess } from "node:child_process";

const STOP_GRACE_MS = 5000;
const running = new Set<ChildProcess>();

// A test run that dies before its clean-up still takes its children along.
process.once("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

export type Child = {
  /** Everything the program wrote to stdout and stderr so far. */
  output: () => string;
  /** Resolves with the output once `pattern` matches it; fails when the program ends first or the time is up. */
  waitFor: (pattern: RegExp, timeoutMs: number) => Promise<string>;
  exited: () => boolean;
  /** SIGTERM, then SIGKILL after a grace period; resolves once the process is gone. */
  stop: () => Promise<void>;
};

export function startChild(program: string, args: string[], options: { cwd?: string; env?: NodeJS.ProcessEnv } = {}): Child {
  const child = spawn(program, args, { cwd: options.cwd, env: options.env ?? process.env, stdio: ["ignore", "pipe", "pipe"] });
  running.add(child);
  let output = "";
  let ended = false;
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((listener) => listener());
  const collect = (chunk: Buffer) => {
    output += chunk.toString("utf8");
    notify();
  };
  child.stdout!.on("data", collect);
  child.stderr!.on("data", collect);
  child.on("error", (error) => {
    output += `\n[${program}: ${error.message}]`;
  });
  const closed = new Promise<void>((resolve) =>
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
        const finish = (settle: () => void) => {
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

