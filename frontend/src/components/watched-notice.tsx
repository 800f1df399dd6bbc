import { useAppStore } from "../stores/app-store";

/** Says that watched titles cannot be told apart, and why, instead of showing everything as unwatched. */
export function WatchedNotice() {
  const watchedError = useAppStore((s) => s.watchedError);
  if (!watchedError) return null;
  return (
    <div role="status" className="shrink-0 border-b border-amber-border bg-banner px-4 py-1.5 text-[11px] text-amber-light">
      Watched state unavailable: {watchedError}. "Hide watched", "Unwatched only" and "Next unwatched" can't work until
      it loads.
    </div>
  );
}
