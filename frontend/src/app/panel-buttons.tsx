import { cn } from "../lib/cn";
import { useAppStore } from "../stores/app-store";
import { useRun } from "../features/queue/run-store";

export type DrawerKey = "queue" | "on-disk";

type PanelButtonsProps = {
  /** Which panels are in drawers rather than beside the screen. */
  inDrawers: readonly DrawerKey[];
  open: DrawerKey | null;
  onToggle: (drawer: DrawerKey) => void;
};

const buttonClass = "flex items-center gap-1.5 rounded-lg border px-2.5 py-1 text-xs font-medium transition-colors";

/** Opens the panels that do not fit beside the screen: "Queue" with its count, "On Disk". */
export function PanelButtons({ inDrawers, open, onToggle }: PanelButtonsProps) {
  const count = useAppStore((s) => s.queue.movies.length + s.queue.seasons.length);
  const running = useRun((s) => s.running);
  const label: Record<DrawerKey, string> = { queue: "Queue", "on-disk": "On Disk" };
  return inDrawers.map((key) => (
    <button
      key={key}
      type="button"
      aria-expanded={open === key}
      onClick={() => onToggle(key)}
      className={cn(buttonClass, open === key ? "border-accent bg-active text-accent-text" : "border-field text-ink-3 hover:text-ink-1")}
    >
      {label[key]}
      {key === "queue" && count > 0 && (
        <span className={cn("rounded-full px-1.5 text-[10px] text-ink-0", running ? "animate-pulse bg-green-dark" : "bg-accent")}>
          {count}
        </span>
      )}
    </button>
  ));
}
