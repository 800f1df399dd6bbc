import { wordsOf, type FailureWords } from "./failure-words";

// A copy's error event carries the backend's text: "Source file not found:
// {path}", "Path leaves the destination folder: {relative path}", or an
// operating-system failure "[Errno {n}] {the system's text}: '{path}'"
// (the system's text is in the user's language on Windows, so the number
// decides). An item whose video is there but whose subtitle files failed
// has had one "subtitle" event for each, with its path and such a text. The
// queue shows words, with the backend's text beneath them.

type Kind = "no-space" | "too-large" | "removed" | "read-only" | "no-permission" | "in-use";

// errno values of Linux, and Windows' system error codes.
const POSIX_KINDS: Record<number, Kind> = { 28: "no-space", 122: "no-space", 27: "too-large", 5: "removed", 19: "removed", 6: "removed", 30: "read-only", 13: "no-permission", 1: "no-permission", 26: "in-use" };
const WINDOWS_KINDS: Record<number, Kind> = { 112: "no-space", 39: "no-space", 223: "too-large", 21: "removed", 15: "removed", 55: "removed", 1117: "removed", 1167: "removed", 483: "removed", 19: "read-only", 5: "no-permission", 32: "in-use", 33: "in-use" };

const OS_FAILURE = /\[Errno (\d+)\][^']*(?:'(.*)')?/s;
const PARTIAL_COPY_REMOVED = /partial copy\b.*\bremoved/i;
// A verified copy whose read-back differs from what was read from its source.
const VERIFICATION_FAILED = "verification failed";

/** A path of Windows: a drive letter or a share. */
const isWindowsPath = (path: string) => /^[A-Za-z]:[\\/]|^\\\\/.test(path);

const folderOf = (path: string) => path.replace(/[\\/][^\\/]*$/, "") || path;

function kindWords(kind: Kind, path: string, message: string): string {
  const removed = PARTIAL_COPY_REMOVED.test(message) ? "; the partial copy was removed" : "";
  switch (kind) {
    case "no-space":
      return `No space left on the drive${removed}`;
    case "too-large":
      // FAT32, the file system of many portable drives, holds no file of 4 GiB or more.
      return `The file is too large for the drive's file system (FAT32 holds files under 4 GB)${removed}`;
    case "removed":
      return "The drive was removed";
    case "read-only":
      return "The drive is read-only";
    case "no-permission":
      return path ? `No permission to write to ${folderOf(path)}` : "No permission to write there";
    case "in-use":
      return "The file is in use by another program";
  }
}

/** The words for a copy's error message; `windows` says which system's codes it holds when its path does not. */
export function copyFailureWords(
  message: string,
  windows = globalThis.navigator?.userAgent.includes("Windows") ?? false,
): FailureWords {
  if (message === VERIFICATION_FAILED) return wordsOf("The copy read back differs from its source", message);
  const failure = OS_FAILURE.exec(message);
  if (!failure) return { words: message };
  const code = Number(failure[1]);
  const path = failure[2] ?? "";
  const kinds = (path ? isWindowsPath(path) : windows) ? WINDOWS_KINDS : POSIX_KINDS;
  const kind = kinds[code];
  return kind ? wordsOf(kindWords(kind, path, message), message) : { words: message };
}

/**
 * The words for an item whose subtitle files could not be copied, its video
 * copied: which files, and why the first one failed; `message` is the
 * backend's text for the item.
 */
export function subtitleFailureWords(
  failed: readonly { path: string; message: string }[],
  message: string,
  windows?: boolean,
): FailureWords {
  const [first] = failed;
  const which = failed.length > 1 ? `Subtitles ${first.path} and ${failed.length - 1} more` : `Subtitle ${first.path}`;
  return wordsOf(`${which} not copied: ${copyFailureWords(first.message, windows).words}`, message);
}
