import { SwitchTrack } from "../../components/ui/switch-track";

type UnwatchedSwitchProps = { on: boolean; onFlip: () => void };

/** "Unwatched only" of a season row; a click on it never selects the season. */
export function UnwatchedSwitch({ on, onFlip }: UnwatchedSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      onClick={(event) => {
        event.stopPropagation();
        onFlip();
      }}
      className="flex shrink-0 items-center gap-1.5 rounded-md bg-well px-2 py-1 transition-colors hover:bg-well-hover"
    >
      <span className="text-[10px] text-ink-4">Unwatched only</span>
      <SwitchTrack on={on} size="small" />
    </button>
  );
}
