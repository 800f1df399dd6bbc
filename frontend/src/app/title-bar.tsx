import type { ReactNode } from "react";
import { cn } from "../lib/cn";
import type { LayoutMode } from "./layout-mode";
import { TABS, type TabKey } from "./tabs";

type TitleBarProps = { tab: TabKey; mode: LayoutMode; onTabChange: (tab: TabKey) => void; children?: ReactNode };

/** The title, the tabs and, in a narrow window, the buttons that open the panels. */
export function TitleBar({ tab, mode, onTabChange, children }: TitleBarProps) {
  const narrow = mode === "narrow";
  return (
    <nav className={cn("flex h-[60px] shrink-0 items-center border-b border-field bg-card", narrow ? "gap-2 px-3" : "gap-4 px-6")}>
      <span className="shrink-0 text-lg font-bold text-ink-0">
        🧳<span className={cn(narrow && "sr-only")}> Trovella</span>
      </span>
      <div className="flex-1" />
      {TABS.map(({ key, label }) => (
        <button
          key={key}
          type="button"
          aria-pressed={key === tab}
          onClick={() => onTabChange(key)}
          className={cn(
            "shrink-0 rounded-lg py-1.5 text-sm font-medium whitespace-nowrap transition-colors",
            narrow ? "px-2" : "px-3",
            key === tab ? "bg-active text-accent-text" : "text-ink-4 hover:text-ink-2",
          )}
        >
          {label}
        </button>
      ))}
      {children}
    </nav>
  );
}
