import { onWindows } from "../../lib/drives";
import type { StorageConfig } from "../../lib/types";
import { useSettings } from "../../stores/settings-store";
import { StorageCard } from "./storage-card";
import { TextField } from "./text-field";

type PrefixKey = "radarr_remote_prefix" | "radarr_local_prefix" | "sonarr_remote_prefix" | "sonarr_local_prefix";

type PathMappingCardProps = {
  icon: string;
  title: string;
  remoteKey: PrefixKey & keyof StorageConfig;
  localKey: PrefixKey & keyof StorageConfig;
};

/** How the start of a path the server reports becomes one this machine can open. */
export function PathMappingCard({ icon, title, remoteKey, localKey }: PathMappingCardProps) {
  const storage = useSettings((s) => s.config.storage);
  const editSetting = useSettings((s) => s.editSetting);
  return (
    <StorageCard icon={icon} title={title}>
      <TextField
        tone="card"
        label="Server path prefix"
        value={storage[remoteKey]}
        placeholder="e.g. /data/media"
        onChange={(text) => editSetting("storage", remoteKey, text)}
      />
      <TextField
        tone="card"
        label="Local path prefix"
        value={storage[localKey]}
        placeholder={onWindows() ? "e.g. \\\\nas\\media or Z:\\media" : "e.g. /mnt/nas/media"}
        onChange={(text) => editSetting("storage", localKey, text)}
      />
    </StorageCard>
  );
}
