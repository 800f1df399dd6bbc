import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";

// The backend embeds dist/ and serves /assets/* from memory, so the build must
// stay one script and one stylesheet under absolute /assets/ paths.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  server: {
    host: "localhost",
    port: 5173,
    strictPort: true,
    proxy: {
      // The backend only answers requests whose Host names its own loopback
      // address, hence changeOrigin.
      "/api": { target: "http://127.0.0.1:7842", changeOrigin: true },
    },
  },
  test: {
    environment: "node",
    include: ["src/**/__tests__/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
