import { memo } from "react";
import { Poster } from "../../components/ui/poster";
import { cn } from "../../lib/cn";
import { fmtSize } from "../../lib/format";
import type { Movie } from "../../lib/types";

type MovieCardProps = {
  movie: Movie;
  selected: boolean;
  watched: boolean;
  /** The grid's one stop for Tab; the arrow keys move from there. */
  tabbable: boolean;
  onToggle: (movie: Movie) => void;
};

function WatchedBadge({ watched }: { watched: boolean }) {
  return (
    <span
      className={cn(
        "absolute top-2 right-2 rounded-sm px-1.5 py-0.5 text-[10px]",
        // Dark enough to be read on a light poster.
        watched ? "border border-badge-watched-border bg-badge-watched text-green-light" : "bg-backdrop text-ink-2",
      )}
    >
      {watched ? "✓ Watched" : "Unwatched"}
    </span>
  );
}

/** Redrawn only when its movie, its flags or the toggle change. */
export const MovieCard = memo(function MovieCard({ movie, selected, watched, tabbable, onToggle }: MovieCardProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      tabIndex={tabbable ? 0 : -1}
      onClick={() => onToggle(movie)}
      className={cn(
        "w-full overflow-hidden rounded-xl border-2 bg-card text-left transition-all focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent-text",
        selected ? "border-accent" : "border-transparent hover:border-accent-border",
        watched && !selected && "opacity-50",
      )}
    >
      <div className="relative">
        <Poster url={movie.posterUrl} alt={movie.title} fallback="🎬" className="aspect-[2/3] text-3xl" />
        {selected && (
          <span className="absolute top-2 left-2 flex h-6 w-6 items-center justify-center rounded-full bg-accent text-xs font-bold text-ink-0">
            ✓
          </span>
        )}
        <WatchedBadge watched={watched} />
      </div>
      <div className="p-2.5">
        <div className="truncate text-xs font-semibold text-ink-1">{movie.title}</div>
        <div className="mt-0.5 truncate text-[11px] text-ink-5">
          {movie.year}
          {movie.quality ? ` · ${movie.quality}` : ""}
        </div>
        <div className="mt-0.5 text-[10px] text-ink-6">{fmtSize(movie.fileSizeBytes)}</div>
      </div>
    </button>
  );
});
