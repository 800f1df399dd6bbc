import type { DiskState } from "../../lib/disk-state";

/** "✓" when every loaded episode is in the destination, "~" when some are. */
export function DiskMark({ state }: { state: DiskState }) {
  if (state === "all")
    return (
      <span className="text-xs text-green" title="All episodes on disk">
        ✓
      </span>
    );
  if (state === "some")
    return (
      <span className="text-xs text-amber-2" title="Some episodes on disk">
        ~
      </span>
    );
  return null;
}
