import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/app";
import { keepQueueSaved } from "./stores/saved-queue";
import { settingsStore } from "./stores/settings-store";
import "./index.css";

// Read once at start; the Movies screen loads alongside without waiting for it.
void settingsStore.getState().loadSettings();
void keepQueueSaved();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
