import { cn } from "../../lib/cn";
import { useSettings, type SettingsSection } from "../../stores/settings-store";
import { CONNECTION_CARDS } from "./connection-fields";
import { ConnectionCard } from "./connection-card";
import { CopyOptionsCard } from "./copy-options-card";
import { DestinationCard } from "./destination-card";
import { PathMappingCard } from "./path-mapping-card";
import { SaveRow } from "./save-row";

const SECTIONS: ReadonlyArray<{ key: SettingsSection; label: string }> = [
  { key: "connections", label: "🔗 Connections" },
  { key: "storage", label: "📁 Storage" },
];

function SectionList() {
  const section = useSettings((s) => s.section);
  const chooseSection = useSettings((s) => s.chooseSection);
  return (
    <nav className="flex w-44 shrink-0 flex-col gap-1 border-r border-divider bg-panel p-3">
      {SECTIONS.map(({ key, label }) => (
        <button
          key={key}
          type="button"
          aria-pressed={key === section}
          onClick={() => chooseSection(key)}
          className={cn(
            "w-full rounded-lg px-3 py-2 text-left text-sm transition-colors",
            key === section ? "bg-divider text-ink-1" : "text-ink-5 hover:text-ink-3",
          )}
        >
          {label}
        </button>
      ))}
    </nav>
  );
}

function StorageSection() {
  return (
    <>
      <DestinationCard icon="🎬" title="Movies Destination" pathKey="movies_path" />
      <DestinationCard icon="📺" title="TV Shows Destination" pathKey="tv_path" />
      <PathMappingCard
        icon="🎬"
        title="Radarr Path Mapping"
        remoteKey="radarr_remote_prefix"
        localKey="radarr_local_prefix"
      />
      <PathMappingCard
        icon="📺"
        title="Sonarr Path Mapping"
        remoteKey="sonarr_remote_prefix"
        localKey="sonarr_local_prefix"
      />
      <CopyOptionsCard />
    </>
  );
}

/** The Settings tab: the section list, the chosen section and the save row. */
export function SettingsScreen() {
  const section = useSettings((s) => s.section);
  return (
    <>
      <SectionList />
      {/* A section of its own each time, so that it starts at its top. */}
      <div key={section} className="min-w-0 max-w-2xl flex-1 overflow-y-auto p-6">
        {section === "connections" ? (
          CONNECTION_CARDS.map((card) => <ConnectionCard key={card.section} card={card} />)
        ) : (
          <StorageSection />
        )}
        <SaveRow />
      </div>
    </>
  );
}
