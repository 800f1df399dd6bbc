import { useEffect, useState } from "react";

/**
 * How the library tabs fit the window: the queue and the On Disk panel
 * beside the screen when there is room for them and a useful grid, else
 * reached from the title bar in drawers. Widths are CSS pixels, so a
 * 1400×900 window at 200 % zoom is 700×450.
 */
export type LayoutMode = "wide" | "medium" | "narrow";

/** Both panels beside the screen from this width (the 1400px window and wider keep the full layout). */
const BOTH_BESIDE = 1200;
/** The queue beside the screen from this width, the On Disk panel in a drawer. */
const QUEUE_BESIDE = 880;

export const layoutMode = (width: number): LayoutMode =>
  width >= BOTH_BESIDE ? "wide" : width >= QUEUE_BESIDE ? "medium" : "narrow";

export const queueBeside = (mode: LayoutMode) => mode !== "narrow";
export const onDiskBeside = (mode: LayoutMode) => mode === "wide";

export function useLayoutMode(): LayoutMode {
  const [mode, setMode] = useState(() => layoutMode(window.innerWidth));
  useEffect(() => {
    const follow = () => setMode(layoutMode(window.innerWidth));
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, []);
  return mode;
}
