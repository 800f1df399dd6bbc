import { useLayoutEffect, useRef, useState } from "react";
import type { Movie } from "../../lib/types";
import { MovieCard } from "./movie-card";
import { columnCount, estimatedRowHeight, gridWindow } from "./grid-window";

type MovieGridProps = {
  movies: readonly Movie[];
  selectedIds: ReadonlySet<number>;
  watchedMovies: ReadonlySet<number>;
  onToggle: (movie: Movie) => void;
};

const GRID_PADDING = 20;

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

/**
 * The whole library as one grid. Only the rows near the viewport are in the
 * page; the rest is represented by the grid's full height, so the scroll bar
 * and the layout are those of the complete grid.
 */
export function MovieGrid({ movies, selectedIds, watchedMovies, onToggle }: MovieGridProps) {
  const { scrollRef, gridRef, viewport, measure } = useViewport();
  const [measuredRowHeight, setMeasuredRowHeight] = useState(0);
  const columns = columnCount(viewport.width);
  const rowHeight = measuredRowHeight || estimatedRowHeight(viewport.width, columns);
  const { first, end, offsetTop, totalHeight } = gridWindow({
    count: movies.length,
    columns,
    rowHeight,
    top: viewport.top,
    viewportHeight: viewport.height,
  });

  // A shorter list may pull the scroll position up without a scroll event.
  useLayoutEffect(() => measure.current(), [measure, totalHeight]);

  const hasCards = end > first;
  useLayoutEffect(() => {
    const card = gridRef.current?.firstElementChild;
    if (!card) return;
    const height = card.getBoundingClientRect().height;
    setMeasuredRowHeight((previous) => (Math.abs(previous - height) < 0.5 ? previous : height));
  }, [gridRef, viewport.width, hasCards]);

  return (
    <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto p-5">
      <div style={{ height: totalHeight, paddingTop: offsetTop }}>
        <div
          ref={gridRef}
          role="list"
          aria-label="Movie grid"
          className="grid grid-cols-[repeat(auto-fill,minmax(140px,1fr))] gap-3"
        >
          {movies.slice(first, end).map((movie) => (
            <div key={movie.id} role="listitem" className="min-w-0">
              <MovieCard
                movie={movie}
                selected={selectedIds.has(movie.id)}
                watched={watchedMovies.has(movie.tmdbId)}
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
