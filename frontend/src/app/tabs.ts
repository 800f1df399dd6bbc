export type TabKey = "movies" | "shows" | "settings";

export const TABS: ReadonlyArray<{ key: TabKey; label: string }> = [
  { key: "movies", label: "🎬 Movies" },
  { key: "shows", label: "📺 TV Shows" },
  { key: "settings", label: "⚙️ Settings" },
];
