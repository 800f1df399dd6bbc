import { cn } from "../../lib/cn";
import { useAppStore } from "../../stores/app-store";

/** The pill that hides or shows watched movies. */
export function WatchedFilter() {
  const hideWatched = useAppStore((s) => s.hideWatched);
  const setHideWatched = useAppStore((s) => s.setHideWatched);
  const watchedError = useAppStore((s) => s.watchedError);
  return (
    <button
      type="button"
      aria-pressed={hideWatched}
      title={watchedError ? `Can't hide watched movies until the watched state loads: ${watchedError}` : undefined}
      onClick={() => setHideWatched(!hideWatched)}
      className={cn(
        "shrink-0 whitespace-nowrap rounded-full border px-3 py-1 text-xs transition-colors",
        hideWatched ? "border-accent-strong bg-active text-accent-text" : "border-field bg-divider text-ink-3",
        watchedError && "opacity-60",
      )}
    >
      {hideWatched ? "Hide watched" : "Show all"}
    </button>
  );
}
