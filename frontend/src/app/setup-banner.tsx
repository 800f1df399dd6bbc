import { useMemo } from "react";
import { missingSetup } from "../lib/settings";
import { useSettings } from "../stores/settings-store";

/** Lists what is still to be set up, once the settings request has finished. */
export function SetupBanner({ onGoToSettings }: { onGoToSettings: () => void }) {
  const loaded = useSettings((s) => s.loaded);
  const config = useSettings((s) => s.config);
  const missing = useMemo(() => missingSetup(config), [config]);
  if (!loaded || missing.length === 0) return null;

  return (
    <div role="alert" className="flex shrink-0 items-center gap-3 border-b border-amber-border bg-banner px-6 py-2">
      <span className="text-sm text-amber">⚠ Setup incomplete:</span>
      <span className="text-xs text-amber-light">{missing.join(" · ")}</span>
      <button
        type="button"
        onClick={onGoToSettings}
        className="ml-auto rounded-sm border border-amber-border px-2 py-0.5 text-xs text-amber transition-colors hover:text-amber-hover"
      >
        Go to Settings
      </button>
    </div>
  );
}
