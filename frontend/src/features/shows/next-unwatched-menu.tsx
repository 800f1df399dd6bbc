import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Episode, Series } from "../../lib/types";
import { appStore, useAppStore } from "../../stores/app-store";
import { nextUnwatched } from "./season-picks";

const COUNTS = [3, 5, 10] as const;

type NextUnwatchedMenuProps = {
  series: Series;
  /** The series' episodes, undefined until loaded; opening the menu loads them. */
  episodes: Episode[] | undefined;
  onNeedEpisodes: () => void;
};

/** "Next unwatched": queues the next 3, 5 or 10 episodes not watched yet, in place of what the series had queued. */
export function NextUnwatchedMenu({ series, episodes, onNeedEpisodes }: NextUnwatchedMenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const watchedEpisodes = useAppStore((s) => s.watchedEpisodes);
  const watchedError = useAppStore((s) => s.watchedError);
  const left = episodes && nextUnwatched(series, episodes, watchedEpisodes, Infinity).reduce((n, s) => n + s.episodes.length, 0);
  const note = watchedError
    ? "Watched state unavailable"
    : episodes === undefined
      ? "Loading episodes…"
      : left === 0
        ? "No unwatched episodes left"
        : `${left} unwatched`;
  const usable = !watchedError && !!left;

  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);

  useEffect(() => {
    if (open) root.current?.querySelector<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])')?.focus();
  }, [open, usable]);

  const choose = (count: number) => {
    if (!episodes || !usable) return;
    appStore.getState().replaceSeriesSeasons(series.id, nextUnwatched(series, episodes, watchedEpisodes, count));
    setOpen(false);
    button.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const items = [...(root.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === "Escape") {
      setOpen(false);
      button.current?.focus();
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      items[(at + (event.key === "ArrowDown" ? 1 : items.length - 1)) % items.length]?.focus();
    }
  };

  return (
    <div ref={root} className="relative shrink-0" onKeyDown={onKeyDown}>
      <button
        ref={button}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => {
          if (!open && !episodes) onNeedEpisodes();
          setOpen(!open);
        }}
        className="rounded-full border border-field px-2.5 py-1 text-[11px] text-ink-3 transition-colors hover:border-accent hover:text-accent-text"
      >
        Next unwatched ▾
      </button>
      {open && (
        <div
          role="menu"
          aria-label={`Next unwatched episodes of ${series.title}`}
          className="absolute top-full right-0 z-20 mt-1 flex w-44 flex-col rounded-lg border border-field bg-card py-1 shadow-lg"
        >
          <div className="px-3 py-1 text-[10px] text-ink-5">{note}</div>
          {COUNTS.map((count) => (
            <button
              key={count}
              type="button"
              role="menuitem"
              aria-disabled={!usable}
              tabIndex={-1}
              onClick={() => choose(count)}
              className="px-3 py-1.5 text-left text-xs text-ink-2 transition-colors hover:bg-divider focus:bg-divider focus:outline-none aria-disabled:cursor-default aria-disabled:text-ink-6"
            >
              Next {count} unwatched
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
