import { SwitchTrack } from "../../components/ui/switch-track";
import { useSettings } from "../../stores/settings-store";

type OptionKey = "preserve_structure" | "skip_existing" | "hide_watched_default" | "verify_copies" | "copy_subtitles";

const OPTIONS: ReadonlyArray<{ key: OptionKey; title: string; description: string }> = [
  {
    key: "preserve_structure",
    title: "Preserve folder structure",
    description: "Keeps Sonarr/Radarr path layout inside the destination",
  },
  {
    key: "skip_existing",
    title: "Skip files already at destination",
    description: "Won't re-copy a file that already exists",
  },
  {
    key: "copy_subtitles",
    title: "Copy subtitles",
    description: "Takes the subtitle files beside each video along with it",
  },
  {
    key: "hide_watched_default",
    title: "Hide watched by default",
    description: "Start with watched content hidden on Movies and TV tabs",
  },
  {
    key: "verify_copies",
    title: "Verify copies",
    description: "Reads each copy back from the drive and compares it before it counts as done",
  },
];

export function CopyOptionsCard() {
  const storage = useSettings((s) => s.config.storage);
  const editSetting = useSettings((s) => s.editSetting);
  return (
    <section aria-label="Copy options" className="rounded-xl border border-divider bg-card p-4">
      {OPTIONS.map(({ key, title, description }) => (
        <div key={key} className="flex items-center justify-between border-b border-divider py-2.5 last:border-b-0">
          <div>
            <div className="text-sm">{title}</div>
            <div className="text-[11px] text-ink-5">{description}</div>
          </div>
          <button
            type="button"
            role="switch"
            aria-checked={storage[key]}
            aria-label={title}
            onClick={() => editSetting("storage", key, !storage[key])}
          >
            <SwitchTrack on={storage[key]} size="large" />
          </button>
        </div>
      ))}
    </section>
  );
}
