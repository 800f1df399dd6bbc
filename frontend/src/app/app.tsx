import { useState } from "react";
import { MainArea } from "./main-area";
import { SetupBanner } from "./setup-banner";
import { TitleBar } from "./title-bar";
import type { TabKey } from "./tabs";

/** The application frame: setup banner, title bar with the tabs, and the main area. */
export function App() {
  const [tab, setTab] = useState<TabKey>("movies");
  return (
    <div className="flex h-screen flex-col">
      <SetupBanner onGoToSettings={() => setTab("settings")} />
      <TitleBar tab={tab} onTabChange={setTab} />
      <MainArea tab={tab} />
    </div>
  );
}
