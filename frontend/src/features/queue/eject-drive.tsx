import { useEffect, useState } from "react";
import { ejectVolume, getVolumes } from "../../lib/api";
import { driveLabel, removableDriveOf } from "../../lib/drives";
import type { Volume } from "../../lib/types";
import { runDestinationsStore } from "./run-destinations";
import { useRun } from "./run-store";

type Ejecting = { state: "offered" } | { state: "ejecting" } | { state: "ejected" } | { state: "refused"; reason: string };

/**
 * "Eject {label}" once a run has ended whose destinations all lie on one
 * removable drive: written out, unmounted and powered off, ready to unplug.
 */
export function EjectDrive() {
  const ended = useRun((s) => !s.running && !!s.totals?.end);
  const folders = runDestinationsStore((s) => s.folders);
  const [drive, setDrive] = useState<Volume>();
  const [ejecting, setEjecting] = useState<Ejecting>({ state: "offered" });

  useEffect(() => {
    setDrive(undefined);
    setEjecting({ state: "offered" });
    if (!ended || folders.length === 0) return;
    getVolumes().then(
      (volumes) => setDrive(removableDriveOf(folders, volumes)),
      () => {},
    );
  }, [ended, folders]);

  if (!drive) return null;
  const label = driveLabel(drive);
  const eject = async () => {
    setEjecting({ state: "ejecting" });
    try {
      await ejectVolume(folders[0]);
      setEjecting({ state: "ejected" });
    } catch (error) {
      setEjecting({ state: "refused", reason: error instanceof Error ? error.message : String(error) });
    }
  };

  if (ejecting.state === "ejected")
    return (
      <div role="status" className="shrink-0 border-t border-divider px-3 py-2.5 text-[11px] text-green">
        ✓ {label} can be unplugged
      </div>
    );
  return (
    <div className="flex shrink-0 flex-col gap-1.5 border-t border-divider px-3 py-2.5">
      <button
        type="button"
        disabled={ejecting.state === "ejecting"}
        onClick={() => void eject()}
        className="w-full rounded-lg border border-field py-1.5 text-xs font-semibold text-ink-2 transition-colors hover:border-accent hover:text-accent-text"
      >
        {ejecting.state === "ejecting" ? `Ejecting ${label}…` : `⏏ Eject ${label}`}
      </button>
      {ejecting.state === "refused" && (
        <div role="alert" className="text-[10px] break-words text-red-light">
          {ejecting.reason}
        </div>
      )}
    </div>
  );
}
