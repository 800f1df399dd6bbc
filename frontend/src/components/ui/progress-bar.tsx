import { cn } from "../../lib/cn";

/** What the filled share stands for, by its colour. */
export type ProgressTone = "active" | "failed" | "verifying" | "stopped";

const FILL: Record<ProgressTone, string> = {
  active: "bg-accent",
  failed: "bg-red",
  verifying: "bg-green",
  stopped: "bg-ink-5",
};

type ProgressBarProps = { percent: number; tone?: ProgressTone; label?: string; className?: string };

/** A 4px rounded bar filled to a share of its width. */
export function ProgressBar({ percent, tone = "active", label, className }: ProgressBarProps) {
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(percent)}
      className={cn("h-1 overflow-hidden rounded-full bg-well", className)}
    >
      <div className={cn("h-full rounded-full transition-all", FILL[tone])} style={{ width: `${percent}%` }} />
    </div>
  );
}
