import { cn } from "../../lib/cn";

type ProgressBarProps = { percent: number; failed?: boolean; label?: string; className?: string };

/** A 4px rounded bar filled to a share of its width. */
export function ProgressBar({ percent, failed = false, label, className }: ProgressBarProps) {
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(percent)}
      className={cn("h-1 overflow-hidden rounded-full bg-well", className)}
    >
      <div
        className={cn("h-full rounded-full transition-all", failed ? "bg-red" : "bg-accent")}
        style={{ width: `${percent}%` }}
      />
    </div>
  );
}
