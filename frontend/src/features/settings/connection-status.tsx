import { cn } from "../../lib/cn";

export type TestStatus = "untested" | "testing" | "connected" | "failed";

const LOOK: Record<TestStatus, { dot: string; text: string; word: string }> = {
  untested: { dot: "bg-ink-6", text: "text-ink-5", word: "Not tested" },
  testing: { dot: "bg-ink-6", text: "text-ink-5", word: "Testing…" },
  connected: { dot: "bg-green shadow-[0_0_6px_#10b981]", text: "text-green", word: "Connected" },
  failed: { dot: "bg-red", text: "text-red-light", word: "Failed" },
};

export function ConnectionStatus({ status }: { status: TestStatus }) {
  const look = LOOK[status];
  return (
    <span className="flex items-center gap-2 text-xs" role="status">
      <span className={cn("h-2 w-2 rounded-full", look.dot)} />
      <span className={look.text}>{look.word}</span>
    </span>
  );
}
