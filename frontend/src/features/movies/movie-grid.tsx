import { useLayoutEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import type { Movie } from "../../lib/types";
import { MovieCard } from "./movie-card";
import { GRID_GAP, GRID_PADDING, estimatedRowHeight, gridColumns, gridWindow } from "./grid-window";

type MovieGridProps = {
  movies: readonly Movie[];
  selectedIds: ReadonlySet<number>;
  watchedMovies: ReadonlySet<number>;
  onToggle: (movie: Movie) => void;
};

type Viewport = { width: number; height: number; top: number };

/** Follows the scroll area's size and position, at most once per frame while scrolling. */
function useViewport() {
  const scrollRef = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState<Viewport>({ width: 0, height: 0, top: 0 });
  const measureRef = useRef(() => {});

  useLayoutEffect(() => {
    const scroller = scrollRef.current!;
    const grid = gridRef.current!;
    const measure = (measureRef.current = () => {
      const next = {
        width: grid.getBoundingClientRect().width,
        height: scroller.clientHeight,
        top: scroller.scrollTop - GRID_PADDING,
      };
      setViewport((previous) =>
        next.width === previous.width && next.height === previous.height && next.top === previous.top
          ? previous
          : next,
      );
    });
    measure();
    let frame = 0;
    const onScroll = () => {
      frame ||= requestAnimationFrame(() => {
        frame = 0;
        measure();
      });
    };
    scroller.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(measure);
    observer?.observe(scroller);
    observer?.observe(grid);
    return () => {
      scroller.removeEventListener("scroll", onScroll);
      observer?.disconnect();
      cancelAnimationFrame(frame);
    };
  }, []);

  return { scrollRef, gridRef, viewport, measure: measureRef };
}

/** How far the arrow keys and Home and End move from a card, in cards. */
function keyStep(key: string, index: number, columns: number, count: number): number | undefined {
  const steps: Record<string, number> = {
    ArrowRight: 1,
    ArrowLeft: -1,
    ArrowDown: columns,
    ArrowUp: -columns,
    Home: -index,
    End: count - 1 - index,
  };
  return steps[key];
}

const indexOf = (target: EventTarget) => Number((target as HTMLElement).closest("[data-index]")?.getAttribute("data-index"));

/**
 * The whole library as one grid. Only the rows near the viewport are in the
 * page; the rest is represented by the grid's full height, so the scroll bar
 * and the layout are those of the complete grid. The arrow keys move between
 * cards (the grid is one stop for Tab), Space or Enter toggles one.
 */
export function MovieGrid({ movies, selectedIds, watchedMovies, onToggle }: MovieGridProps) {
  const { scrollRef, gridRef, viewport, measure } = useViewport();
  const [measuredRowHeight, setMeasuredRowHeight] = useState(0);
  const [active, setActive] = useState(0);
  const focusWanted = useRef<number | null>(null);
  const columns = gridColumns(viewport.width, viewport.height);
  const rowHeight = measuredRowHeight || estimatedRowHeight(viewport.width, columns);
  const { first, end, offsetTop, totalHeight } = gridWindow({
    count: movies.length,
    columns,
    rowHeight,
    top: viewport.top,
    viewportHeight: viewport.height,
  });
  const tabStop = active >= first && active < end ? active : first;

  // A shorter list may pull the scroll position up without a scroll event.
  useLayoutEffect(() => measure.current(), [measure, totalHeight]);

  const hasCards = end > first;
  useLayoutEffect(() => {
    const card = gridRef.current?.firstElementChild;
    if (!card) return;
    const height = card.getBoundingClientRect().height;
    setMeasuredRowHeight((previous) => (Math.abs(previous - height) < 0.5 ? previous : height));
  }, [gridRef, viewport.width, columns, hasCards]);

  // A card moved to with the keyboard gets the focus once it is drawn.
  useLayoutEffect(() => {
    if (focusWanted.current === null) return;
    const card = gridRef.current?.querySelector<HTMLElement>(`[data-index="${focusWanted.current}"] button`);
    if (!card) return;
    card.focus({ preventScroll: true });
    focusWanted.current = null;
  });

  const onKeyDown = (event: KeyboardEvent) => {
    const index = indexOf(event.target);
    const step = keyStep(event.key, index, columns, movies.length);
    if (Number.isNaN(index) || step === undefined) return;
    event.preventDefault();
    const next = Math.min(movies.length - 1, Math.max(0, index + step));
    setActive(next);
    focusWanted.current = next;
    // Scrolled so that the card's row is in full view; the rows drawn follow.
    const scroller = scrollRef.current!;
    const rowTop = GRID_PADDING + Math.floor(next / columns) * (rowHeight + GRID_GAP);
    if (rowTop < scroller.scrollTop) scroller.scrollTop = rowTop - GRID_PADDING;
    else if (rowTop + rowHeight > scroller.scrollTop + scroller.clientHeight)
      scroller.scrollTop = rowTop + rowHeight + GRID_PADDING - scroller.clientHeight;
  };

  const onFocus = (event: FocusEvent) => {
    const index = indexOf(event.target);
    if (!Number.isNaN(index)) setActive(index);
  };

  return (
    <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto p-5">
      <div style={{ height: totalHeight, paddingTop: offsetTop }}>
        <div
          ref={gridRef}
          role="list"
          aria-label="Movie grid"
          onKeyDown={onKeyDown}
          onFocus={onFocus}
          className="grid gap-3"
          style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
        >
          {movies.slice(first, end).map((movie, offset) => (
            <div key={movie.id} role="listitem" data-index={first + offset} className="min-w-0">
              <MovieCard
                movie={movie}
                selected={selectedIds.has(movie.id)}
                watched={watchedMovies.has(movie.tmdbId)}
                tabbable={first + offset === tabStop}
                onToggle={onToggle}
              />
            </div>
          ))}
        </div>
      </div>
      {movies.length === 0 && <p className="mt-12 text-center text-ink-5">No movies match your filters</p>}
    </div>
  );
}
