import type { Volume } from "./types";

// Which drive a folder lies on, by the drives' paths: mount points on Linux,
// drive roots on Windows (whose names ignore letter case).

/** Whether the backend runs on Windows: the page and the backend share the machine. */
export const onWindows = (): boolean => navigator.userAgent.includes("Windows");

const comparable = (path: string) => {
  const slashed = path.replaceAll("\\", "/");
  return /^[A-Za-z]:/.test(slashed) ? slashed.toLowerCase() : slashed;
};

const withSlash = (path: string) => (path.endsWith("/") ? path : `${path}/`);

/** The volume whose path is the longest one that `folder` lies below (or is). */
export function volumeHolding(folder: string, volumes: readonly Volume[]): Volume | undefined {
  const target = withSlash(comparable(folder));
  let holder: Volume | undefined;
  for (const volume of volumes) {
    const root = withSlash(comparable(volume.path));
    if (target.startsWith(root) && (!holder || root.length > withSlash(comparable(holder.path)).length)) holder = volume;
  }
  return holder;
}

/** The one removable drive that holds every folder, if there is one. */
export function removableDriveOf(folders: readonly string[], volumes: readonly Volume[]): Volume | undefined {
  const holders = folders.map((folder) => volumeHolding(folder, volumes));
  const first = holders[0];
  if (!first?.removable || holders.some((holder) => holder !== first)) return undefined;
  return first;
}

/** How people know a drive: its label, else the last part of its path. */
export const driveLabel = (volume: Volume): string =>
  volume.label || volume.path.replaceAll("\\", "/").split("/").filter(Boolean).at(-1) || volume.path;
