// Server paths may come from Windows or POSIX hosts: both separators count.

/** The parts of a path after every backslash is turned into a forward slash. */
export const pathParts = (path: string): string[] => path.replaceAll("\\", "/").split("/");

/** The last `count` parts joined with "/"; a shorter path gives what it has. */
export const pathTail = (path: string, count: number): string => pathParts(path).slice(-count).join("/");

/** The folder's own name, the whole path when it ends in a separator, "Not set" when empty. */
export function folderName(path: string): string {
  if (!path) return "Not set";
  return pathParts(path).at(-1) || path;
}

/** The text before the path's first colon: the drive of a Windows path, else the whole path. */
export const driveName = (path: string): string => path.split(":")[0];
