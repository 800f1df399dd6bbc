import { useCallback, useState } from "react";
import { CloseQuestion } from "../features/queue/close-question";
import { useRunFollowers } from "../features/queue/run-followers";
import { useSettings } from "../stores/settings-store";
import { onDiskBeside, queueBeside, useLayoutMode } from "./layout-mode";
import { MainArea } from "./main-area";
import { PanelButtons, type DrawerKey } from "./panel-buttons";
import { SetupBanner } from "./setup-banner";
import { TitleBar } from "./title-bar";
import type { TabKey } from "./tabs";

/** The application frame: setup banner, title bar with the tabs, and the main area. */
export function App() {
  const [tab, setTab] = useState<TabKey>("movies");
  const [drawer, setDrawer] = useState<DrawerKey | null>(null);
  const mode = useLayoutMode();
  useRunFollowers();
  const destination = useSettings((s) => (tab === "shows" ? s.config.storage.tv_path : s.config.storage.movies_path));
  const changeTab = (next: TabKey) => {
    setTab(next);
    setDrawer(null);
  };
  const closeDrawer = useCallback(() => setDrawer(null), []);

  const inDrawers: DrawerKey[] = [];
  if (tab !== "settings") {
    if (!queueBeside(mode)) inDrawers.push("queue");
    if (!onDiskBeside(mode) && destination) inDrawers.push("on-disk");
  }
  return (
    <div className="flex h-screen flex-col overflow-hidden">
      <SetupBanner onGoToSettings={() => changeTab("settings")} />
      <TitleBar tab={tab} mode={mode} onTabChange={changeTab}>
        <PanelButtons inDrawers={inDrawers} open={drawer} onToggle={(key) => setDrawer(drawer === key ? null : key)} />
      </TitleBar>
      <MainArea tab={tab} mode={mode} drawer={drawer && inDrawers.includes(drawer) ? drawer : null} onCloseDrawer={closeDrawer} />
      <CloseQuestion />
    </div>
  );
}
