import { useDiskFigures } from "../../hooks/use-disk-figures";
import { cn } from "../../lib/cn";
import { fmtBytes } from "../../lib/format";
import { driveName } from "../../lib/paths";

const LOW_SPACE = 5e9;
const TIGHT_SPACE = 20e9;

function LegendItem({ swatch, text }: { swatch: string; text: string }) {
  return (
    <span className="flex items-center">
      <span className={cn("mr-1 h-2 w-2 rounded-xs", swatch)} />
      {text}
    </span>
  );
}

/** The drive holding a folder: used space, what a queue would add, and what stays free. */
export function DiskBar({ path, queued = 0 }: { path: string; queued?: number }) {
  const figures = useDiskFigures(path);
  if (!figures || figures.totalBytes === 0) return null;

  const { totalBytes, usedBytes, freeBytes } = figures;
  const remaining = freeBytes - queued;
  const usedColour = remaining < LOW_SPACE ? "bg-red" : remaining < TIGHT_SPACE ? "bg-amber" : "bg-accent";

  return (
    <div className="mt-2 flex flex-col gap-1.5">
      <div className="flex justify-between text-xs text-ink-4">
        <span>{driveName(path)}: drive</span>
        <span className={remaining < TIGHT_SPACE ? "text-amber" : "text-green"}>
          {fmtBytes(remaining)} free after queue
        </span>
      </div>
      <div className="flex h-2.5 overflow-hidden rounded-full bg-well">
        <div className={cn("h-full", usedColour)} style={{ width: `${(usedBytes / totalBytes) * 100}%` }} />
        <div className="h-full bg-green" style={{ width: `${(queued / totalBytes) * 100}%` }} />
      </div>
      <div className="flex gap-4 text-[10px] text-ink-5">
        <LegendItem swatch="bg-accent" text={`Used ${fmtBytes(usedBytes)}`} />
        <LegendItem swatch="bg-green" text={`Queue ${fmtBytes(queued)}`} />
        <LegendItem swatch="border border-ink-6 bg-well" text={`Free ${fmtBytes(freeBytes)}`} />
      </div>
    </div>
  );
}
