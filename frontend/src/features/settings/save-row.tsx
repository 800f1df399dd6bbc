import { useSettings } from "../../stores/settings-store";

/** Saves the whole record, both sections' edits included. */
export function SaveRow() {
  const saving = useSettings((s) => s.saving);
  const saveStatus = useSettings((s) => s.saveStatus);
  const saveSettings = useSettings((s) => s.saveSettings);
  return (
    <div className="mt-2 flex items-center gap-3">
      <button
        type="button"
        onClick={() => void saveSettings()}
        className="rounded-lg bg-accent-strong px-5 py-2 text-sm font-semibold text-ink-0 transition-colors hover:bg-accent"
      >
        {saving ? "Saving…" : "Save Settings"}
      </button>
      {saveStatus === "saved" && <span className="text-sm text-green-light">✓ Saved</span>}
      {saveStatus === "failed" && <span className="text-sm text-red-light">✗ Save failed — check console</span>}
    </div>
  );
}
