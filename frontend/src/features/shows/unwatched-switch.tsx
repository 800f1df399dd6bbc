import { SwitchTrack } from "../../components/ui/switch-track";
import { cn } from "../../lib/cn";
import { useAppStore } from "../../stores/app-store";

type UnwatchedSwitchProps = { on: boolean; onFlip: () => void };

/** "Unwatched only" of a season row, beside its click target. Says so when the watched state is unknown. */
export function UnwatchedSwitch({ on, onFlip }: UnwatchedSwitchProps) {
  const watchedError = useAppStore((s) => s.watchedError);
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      title={watchedError ? `Can't leave watched episodes out until the watched state loads: ${watchedError}` : undefined}
      onClick={onFlip}
      className={cn(
        "flex shrink-0 items-center gap-1.5 rounded-md bg-well px-2 py-1 transition-colors hover:bg-well-hover",
        watchedError && "opacity-60",
      )}
    >
      <span className="text-[10px] text-ink-4">Unwatched only</span>
      <SwitchTrack on={on} size="small" />
    </button>
  );
}
