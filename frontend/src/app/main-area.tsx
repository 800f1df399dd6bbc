import type { ReactNode } from "react";
import { MoviesScreen } from "../features/movies/movies-screen";
import { OnDiskPanel } from "../features/on-disk/on-disk-panel";
import { QueuePanel } from "../features/queue/queue-panel";
import { SettingsScreen } from "../features/settings/settings-screen";
import { ShowsScreen } from "../features/shows/shows-screen";
import { useSettings } from "../stores/settings-store";
import { Drawer } from "./drawer";
import { onDiskBeside, queueBeside, type LayoutMode } from "./layout-mode";
import type { DrawerKey } from "./panel-buttons";
import type { TabKey } from "./tabs";

type LibraryTabProps = {
  label: string;
  screen: ReactNode;
  destination: string;
  mode: "movie" | "tv";
  layout: LayoutMode;
  drawer: DrawerKey | null;
  onCloseDrawer: () => void;
};

/**
 * A library screen beside the queue panel and, when its destination is set,
 * the On Disk panel; those that do not fit beside it open in a drawer.
 */
function LibraryTab({ label, screen, destination, mode, layout, drawer, onCloseDrawer }: LibraryTabProps) {
  const onDisk = destination && <OnDiskPanel path={destination} mode={mode} />;
  return (
    <>
      <section aria-label={label} className="flex min-w-0 flex-1 flex-col">
        {screen}
      </section>
      {queueBeside(layout) && <QueuePanel />}
      {onDiskBeside(layout) && onDisk}
      {drawer === "queue" && (
        <Drawer label="Queue" onClose={onCloseDrawer}>
          <QueuePanel />
        </Drawer>
      )}
      {drawer === "on-disk" && onDisk && (
        <Drawer label="On Disk" onClose={onCloseDrawer}>
          {onDisk}
        </Drawer>
      )}
    </>
  );
}

type MainAreaProps = { tab: TabKey; mode: LayoutMode; drawer: DrawerKey | null; onCloseDrawer: () => void };

/** The chosen tab's screens; those of the other tabs are discarded with their state. */
export function MainArea({ tab, mode, drawer, onCloseDrawer }: MainAreaProps) {
  const moviesPath = useSettings((s) => s.config.storage.movies_path);
  const tvPath = useSettings((s) => s.config.storage.tv_path);
  const library = { layout: mode, drawer, onCloseDrawer };
  return (
    <main className="relative flex min-h-0 flex-1 overflow-hidden">
      {tab === "movies" && (
        <LibraryTab key="movies" label="Movies" screen={<MoviesScreen />} destination={moviesPath} mode="movie" {...library} />
      )}
      {tab === "shows" && (
        <LibraryTab key="shows" label="TV Shows" screen={<ShowsScreen />} destination={tvPath} mode="tv" {...library} />
      )}
      {tab === "settings" && <SettingsScreen />}
    </main>
  );
}
