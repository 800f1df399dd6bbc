import { cn } from "../../lib/cn";

export type CheckState = boolean | "mixed";

/** The drawn box of a season or episode row: ticked, half ticked for a pick of its episodes, or empty. */
export function SeasonCheckBox({ state, small }: { state: CheckState; small?: boolean }) {
  return (
    <span
      aria-hidden="true"
      className={cn(
        "flex shrink-0 items-center justify-center border-2 transition-colors",
        small ? "h-3.5 w-3.5 rounded-sm text-[9px]" : "h-5 w-5 rounded-md text-xs",
        state ? "border-accent bg-accent text-ink-0" : "border-ink-6",
      )}
    >
      {state === "mixed" ? "–" : state && "✓"}
    </span>
  );
}
