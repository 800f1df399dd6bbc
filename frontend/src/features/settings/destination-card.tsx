import { useCallback, useEffect, useState } from "react";
import { useLatestRequest } from "../../hooks/use-latest-request";
import { scanDir } from "../../lib/api";
import { onWindows } from "../../lib/drives";
import type { ScanResult } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { useSettings } from "../../stores/settings-store";
import { ChooseFolderButton } from "./choose-folder-button";
import { DiskBar } from "./disk-bar";
import { DriveChoices } from "./drive-choices";
import { FolderContents } from "./folder-contents";
import { StorageCard } from "./storage-card";
import { TextField } from "./text-field";

type DestinationKey = "movies_path" | "tv_path";

/**
 * A destination folder: its path, its drive and what it already holds. Every
 * change of the path and every download run scans anew; a failed scan keeps
 * the previous result, and so does one that a newer scan replaced.
 */
export function DestinationCard({ icon, title, pathKey }: { icon: string; title: string; pathKey: DestinationKey }) {
  const path = useSettings((s) => s.config.storage[pathKey]);
  const editSetting = useSettings((s) => s.editSetting);
  const [result, setResult] = useState<ScanResult>();
  const [scanning, setScanning] = useState(false);
  const revision = useAppStore((s) => s.destinationsRevision);
  const latest = useLatestRequest();

  // Every keystroke scans; only the answer for the path as it is now is shown.
  const scan = useCallback(
    async (folder: string) => {
      if (!folder) return;
      setScanning(true);
      try {
        setResult(await latest(scanDir(folder)));
      } catch {
        // The previous result stays on screen.
      }
      setScanning(false);
    },
    [latest],
  );

  useEffect(() => {
    void scan(path);
  }, [path, scan, revision]);

  return (
    <StorageCard icon={icon} title={title}>
      <div>
        <TextField
          tone="card"
          label="Folder Path"
          value={path}
          placeholder={onWindows() ? "e.g. D:\\Media\\Movies\\" : "e.g. /media/USB/Movies/"}
          onChange={(text) => editSetting("storage", pathKey, text)}
          after={<ChooseFolderButton folder={path} onChosen={(folder) => editSetting("storage", pathKey, folder)} />}
        />
        <DriveChoices onChoose={(root) => editSetting("storage", pathKey, root)} />
        <DiskBar path={path} />
      </div>
      {result && <FolderContents result={result} scanning={scanning} onRescan={() => void scan(path)} />}
    </StorageCard>
  );
}
