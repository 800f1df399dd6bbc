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

/** Empty for a missing or zero running time, which the caller then leaves out. */
export function fmtDuration(minutes: number | null | undefined): string {
  if (!minutes) return "";
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export const seasonCode = (season: number) => `S${twoDigits(season)}`;
export const episodeCode = (episode: number) => `E${twoDigits(episode)}`;
