import type { ReactNode } from "react";
import { MoviesScreen } from "../features/movies/movies-screen";
import { OnDiskPanel } from "../features/on-disk/on-disk-panel";
import { QueuePanel } from "../features/queue/queue-panel";
import { SettingsScreen } from "../features/settings/settings-screen";
import { ShowsScreen } from "../features/shows/shows-screen";
import { useSettings } from "../stores/settings-store";
import type { TabKey } from "./tabs";

type LibraryTabProps = { label: string; screen: ReactNode; destination: string; mode: "movie" | "tv" };

/** A library screen beside the queue panel and, when its destination is set, the On Disk panel. */
function LibraryTab({ label, screen, destination, mode }: LibraryTabProps) {
  return (
    <>
      <section aria-label={label} className="flex min-w-0 flex-1 flex-col">{screen}</section>
      <QueuePanel />
      {destination && <OnDiskPanel path={destination} mode={mode} />}
    </>
  );
}

/** The chosen tab's screens; those of the other tabs are discarded with their state. */
export function MainArea({ tab }: { tab: TabKey }) {
  const moviesPath = useSettings((s) => s.config.storage.movies_path);
  const tvPath = useSettings((s) => s.config.storage.tv_path);
  return (
    <main className="flex min-h-0 flex-1 overflow-hidden">
      {tab === "movies" && <LibraryTab key="movies" label="Movies" screen={<MoviesScreen />} destination={moviesPath} mode="movie" />}
      {tab === "shows" && <LibraryTab key="shows" label="TV Shows" screen={<ShowsScreen />} destination={tvPath} mode="tv" />}
      {tab === "settings" && <SettingsScreen />}
    </main>
  );
}
