import { useState } from "react";
import { TitleBar } from "./title-bar";
import type { TabKey } from "./tabs";

export function App() {
  const [tab, setTab] = useState<TabKey>("movies");
  return (
    <div className="flex h-screen flex-col">
      <TitleBar tab={tab} onTabChange={setTab} />
      <main className="flex min-h-0 flex-1 overflow-hidden" />
    </div>
  );
}
