import { defineConfig } from "vitest/config";

// End-to-end tests: the built backend serving the built UI, the sample
// servers with real files, and Chromium. One file at a time, since each
// starts its own servers and browser on a 2-core machine.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 90_000,
  },
});
