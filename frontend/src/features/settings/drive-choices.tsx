import { useVolumes } from "../../hooks/use-volumes";
import { driveLabel } from "../../lib/drives";
import { fmtBytes } from "../../lib/format";

/** The removable drives plugged in now, each a click that puts its root into the field. */
export function DriveChoices({ onChoose }: { onChoose: (root: string) => void }) {
  const drives = useVolumes().filter((volume) => volume.removable);
  if (drives.length === 0) return null;
  return (
    <div role="group" aria-label="Removable drives" className="mt-2 flex flex-wrap gap-2">
      {drives.map((drive) => (
        <button
          key={drive.path}
          type="button"
          title={drive.path}
          onClick={() => onChoose(drive.path)}
          className="flex items-center gap-1.5 rounded-full border border-field bg-card px-3 py-1 text-[11px] text-ink-3 transition-colors hover:border-accent hover:text-accent-text"
        >
          <span>💾</span>
          <span className="font-semibold text-ink-2">{driveLabel(drive)}</span>
          <span className="text-ink-5">{fmtBytes(drive.freeBytes)} free</span>
        </button>
      ))}
    </div>
  );
}
