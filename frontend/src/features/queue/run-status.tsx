import { useEffect, useState } from "react";
import { ProgressBar } from "../../components/ui/progress-bar";
import { cn } from "../../lib/cn";
import { fmtElapsed, fmtSize, fmtSpeed } from "../../lib/format";
import { useRun } from "./run-store";
import { overallProgress, runSummary, type RunTotals } from "./run-totals";

const TICK_MS = 1000;

/** Draws the caller again every second, so that speed and time left move between events too. */
function useRedrawEverySecond() {
  const [, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((tick) => tick + 1), TICK_MS);
    return () => clearInterval(timer);
  }, []);
}

function OverallProgress({ totals }: { totals: RunTotals }) {
  useRedrawEverySecond();
  const { doneBytes, totalBytes, percent, bytesPerSecond, secondsLeft } = overallProgress(totals, performance.now());
  // Whole percents, rounded down: 100% only once everything is done.
  const shownPercent = Math.floor(percent);
  return (
    <>
      <div className="flex justify-between text-ink-3">
        <span>
          {fmtSize(doneBytes)} of {fmtSize(totalBytes)}
        </span>
        <span>{shownPercent}%</span>
      </div>
      <ProgressBar percent={shownPercent} label="Overall progress" className="my-1.5" />
      <div className="flex justify-between text-ink-5">
        <span>{bytesPerSecond !== undefined && fmtSpeed(bytesPerSecond)}</span>
        <span>{secondsLeft !== undefined ? `${fmtElapsed(secondsLeft)} left` : "calculating…"}</span>
      </div>
    </>
  );
}

function Summary({ totals }: { totals: RunTotals }) {
  const tone = totals.end?.how !== "complete" ? "text-amber" : totals.failed > 0 ? "text-red-light" : "text-green";
  return <div className={cn("text-[11px]", tone)}>{runSummary(totals)}</div>;
}

/** The whole run at a glance: overall progress while it goes, then a summary line until the next run. */
export function RunStatus() {
  const totals = useRun((s) => s.totals);
  if (!totals) return null;
  return (
    <div role="status" aria-label="Run progress" className="shrink-0 border-t border-divider px-3 py-2.5 text-[10px]">
      {totals.end ? <Summary totals={totals} /> : <OverallProgress totals={totals} />}
    </div>
  );
}
