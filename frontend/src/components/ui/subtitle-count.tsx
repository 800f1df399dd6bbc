import { cn } from "../../lib/cn";
import { fmtSubtitles } from "../../lib/format";

/** "+2 subtitles": the subtitle files that go with a video; nothing when it has none. */
export function SubtitleCount({ count, className }: { count: number | undefined; className?: string }) {
  if (!count) return null;
  return <span className={cn("shrink-0 text-ink-5", className)}>{fmtSubtitles(count)}</span>;
}
