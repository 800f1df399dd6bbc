import { useCallback, useEffect, useState } from "react";
import { scanDir } from "../../lib/api";
import type { ScanResult } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { useSettings } from "../../stores/settings-store";
import { DiskBar } from "./disk-bar";
import { FolderContents } from "./folder-contents";
import { StorageCard } from "./storage-card";
import { TextField } from "./text-field";

type DestinationKey = "movies_path" | "tv_path";

/**
 * A destination folder: its path, its drive and what it already holds. Every
 * change of the path and every download run scans anew; a failed scan keeps
 * the previous result.
 */
export function DestinationCard({ icon, title, pathKey }: { icon: string; title: string; pathKey: DestinationKey }) {
  const path = useSettings((s) => s.config.storage[pathKey]);
  const editSetting = useSettings((s) => s.editSetting);
  const [result, setResult] = useState<ScanResult>();
  const [scanning, setScanning] = useState(false);
  const revision = useAppStore((s) => s.destinationsRevision);

  const scan = useCallback(async (folder: string) => {
    if (!folder) return;
    setScanning(true);
    try {
      setResult(await scanDir(folder));
    } catch {
      // The previous result stays on screen.
    }
    setScanning(false);
  }, []);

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
          placeholder="e.g. D:\Media\Movies\"
          onChange={(text) => editSetting("storage", pathKey, text)}
        />
        <DiskBar path={path} />
      </div>
      {result && <FolderContents result={result} scanning={scanning} onRescan={() => void scan(path)} />}
    </StorageCard>
  );
}
