// Display rules for sizes, running times and season/episode codes. Sizes use
// decimal units and are rounded on their exact value, an exact tie rounding up
// (away from zero, as for the sign-less figure).

const MB = 1e6;
const GB = 1e9;
const TB = 1e12;

/** n / unit with the given count of decimals, computed on integers so 1.15 GB stays a tie. */
function scaled(bytes: number, unit: number, decimals: 0 | 1): string {
  const factor = decimals === 1 ? 10n : 1n;
  const magnitude = BigInt(Math.round(Math.abs(bytes)));
  const divisor = BigInt(unit);
  const rounded = (magnitude * factor * 2n + divisor) / (2n * divisor);
  const whole = (rounded / factor).toString();
  const text = decimals === 1 ? `${whole}.${rounded % factor}` : whole;
  return bytes < 0 && rounded !== 0n ? `-${text}` : text;
}

export function fmtBytes(bytes: number): string {
  if (bytes >= TB) return `${scaled(bytes, TB, 1)} TB`;
  if (bytes >= GB) return `${scaled(bytes, GB, 1)} GB`;
  if (bytes >= MB) return `${scaled(bytes, MB, 1)} MB`;
  return `${bytes} B`;
}

export function fmtSize(bytes: number): string {
  if (bytes >= TB) return `${scaled(bytes, TB, 1)} TB`;
  if (bytes >= GB) return `${scaled(bytes, GB, 1)} GB`;
  return `${scaled(bytes, MB, 0)} MB`;
}

export function fmtSeasonSize(bytes: number): string {
  if (bytes >= GB) return `${scaled(bytes, GB, 1)} GB`;
  return `${scaled(bytes, MB, 0)} MB`;
}

/** Sizes of files of any size in one form, one decimal with a unit from KB up: "557.1 KB", "1.5 MB", "4.3 GB". */
export function fmtFileSize(bytes: number): string {
  if (bytes < 1e3) return `${bytes} B`;
  if (bytes < MB) return `${scaled(bytes, 1e3, 1)} KB`;
  return fmtBytes(bytes);
}

/** A transfer rate in MB per second: one decimal below 10 MB/s, whole above. */
export function fmtSpeed(bytesPerSecond: number): string {
  return `${scaled(bytesPerSecond, MB, bytesPerSecond < 10 * MB ? 1 : 0)} MB/s`;
}

/** A stretch of time in whole seconds: "45s", "2m 31s", "1h 5m"; a zero last part is left out ("2m", "1h"). */
export function fmtElapsed(seconds: number): string {
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) {
    const rest = seconds % 60;
    return rest === 0 ? `${Math.floor(seconds / 60)}m` : `${Math.floor(seconds / 60)}m ${rest}s`;
  }
  return fmtDuration(Math.floor(seconds / 60));
}

/** Empty for a missing or zero running time, which the caller then leaves out. */
export function fmtDuration(minutes: number | null | undefined): string {
  if (!minutes) return "";
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

/** "+1 subtitle", "+3 subtitles": the subtitle files that go with a video. */
export const fmtSubtitles = (count: number) => `+${count} ${count === 1 ? "subtitle" : "subtitles"}`;

const twoDigits = (n: number) => String(n).padStart(2, "0");

export const seasonCode = (season: number) => `S${twoDigits(season)}`;
export const episodeCode = (episode: number) => `E${twoDigits(episode)}`;
export const seasonEpisodeCode = (season: number, episode: number) => seasonCode(season) + episodeCode(episode);
