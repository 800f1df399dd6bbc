import { cn } from "../lib/cn";
import { TABS, type TabKey } from "./tabs";

type TitleBarProps = { tab: TabKey; onTabChange: (tab: TabKey) => void };

export function TitleBar({ tab, onTabChange }: TitleBarProps) {
  return (
    <nav className="flex h-[60px] shrink-0 items-center gap-4 border-b border-field bg-card px-6">
      <span className="text-lg font-bold text-ink-0">🧳 Trovella</span>
      <div className="flex-1" />
      {TABS.map(({ key, label }) => (
        <button
          key={key}
          type="button"
          aria-pressed={key === tab}
          onClick={() => onTabChange(key)}
          className={cn(
            "rounded-lg px-3 py-1.5 text-sm font-medium transition-colors",
            key === tab ? "bg-active text-accent-text" : "text-ink-4 hover:text-ink-2",
          )}
        >
          {label}
        </button>
      ))}
    </nav>
  );
}
