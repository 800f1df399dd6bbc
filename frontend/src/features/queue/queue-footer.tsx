import { cn } from "../../lib/cn";
import { fmtSize } from "../../lib/format";
import type { DiskInfo } from "../../lib/types";
import { useSettings } from "../../stores/settings-store";
import { DestinationLine } from "./destination-line";
import { useRun } from "./run-store";

type QueueFooterProps = {
  moviesDisk: DiskInfo | undefined;
  tvDisk: DiskInfo | undefined;
  /** What a run still has to write: files there and the kept part of stopped copies left out. */
  required: number;
  onStart: () => void;
};

export function QueueFooter({ moviesDisk, tvDisk, required, onStart }: QueueFooterProps) {
  const storage = useSettings((s) => s.config.storage);
  const running = useRun((s) => s.running);
  const busy = useRun((s) => s.busy);
  const abortPressed = useRun((s) => s.abortPressed);

  return (
    <div className="flex flex-col gap-2 border-t border-divider p-3">
      <DestinationLine emoji="🎬" path={storage.movies_path} figures={moviesDisk} required={required} />
      <DestinationLine emoji="📺" path={storage.tv_path} figures={tvDisk} required={required} />
      <div className="text-center text-[10px] text-ink-5">
        {required > 0 ? `${fmtSize(required)} required` : "Nothing left to copy"}
      </div>
      <button
        type="button"
        aria-disabled={busy && !running}
        onClick={running ? abortPressed : onStart}
        className={cn(
          "w-full rounded-lg py-2.5 text-sm font-semibold text-ink-0 transition-colors",
          running ? "bg-red-dark hover:bg-red-hover" : "bg-accent-strong hover:bg-accent",
        )}
      >
        {running ? "✕ Abort" : "⬇ Start Download"}
      </button>
    </div>
  );
}
