import { SubtitleCount } from "../../components/ui/subtitle-count";
import { cn } from "../../lib/cn";
import { fmtSize } from "../../lib/format";
import type { Movie } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import type { ProgressEntry } from "./event-stream";
import { ItemProgress } from "./item-progress";
import { RemoveButton } from "./remove-button";

type QueueMovieEntryProps = {
  movie: Movie;
  onDisk: boolean;
  subtitleCount: number | undefined;
  progress: ProgressEntry | undefined;
};

export function QueueMovieEntry({ movie, onDisk, subtitleCount, progress }: QueueMovieEntryProps) {
  const removeMovie = useAppStore((s) => s.removeMovie);
  return (
    <div
      role="listitem"
      aria-label={movie.title}
      className={cn("rounded-lg p-3", onDisk ? "border border-green-deep bg-on-disk" : "bg-card")}
    >
      <div className="flex items-start gap-2">
        <span className="text-base">🎬</span>
        <div className="min-w-0 flex-1">
          <div className="truncate text-xs font-semibold">{movie.title}</div>
          <div className="mt-0.5 flex gap-1.5 text-[10px]">
            <span className="text-ink-5">{fmtSize(movie.fileSizeBytes)}</span>
            <SubtitleCount count={subtitleCount} />
            {onDisk && <span className="text-green">✓ on disk</span>}
          </div>
        </div>
        <RemoveButton label={`Remove ${movie.title}`} onClick={() => removeMovie(movie.id)} />
      </div>
      {progress && (
        <div className="mt-2">
          <ItemProgress entry={progress} status />
        </div>
      )}
    </div>
  );
}
