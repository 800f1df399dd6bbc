import { compareCodeUnits } from "../../lib/compare";
import { fmtDuration, seasonCode } from "../../lib/format";
import type { Episode, Season, Series } from "../../lib/types";

// Running times read the same before and after the episodes are loaded:
// counted over the listed seasons only (specials are not listed), an episode
// without a length of its own taking the series' length, as the estimate
// from Sonarr's file counts does.

const sumRuntime = (series: Series, episodes: readonly Episode[]) =>
  episodes.reduce((sum, episode) => sum + (episode.runtimeMinutes || series.runtimeMinutes || 0), 0);

/** Minutes of a series: its loaded episodes, or an estimate from Sonarr's counts. */
export function seriesMinutes(series: Series, episodes: readonly Episode[] | undefined): number {
  if (!episodes) return series.seasons.reduce((sum, season) => sum + estimatedMinutes(series, season), 0);
  const listed = new Set(series.seasons.map((season) => season.seasonNumber));
  return sumRuntime(
    series,
    episodes.filter((episode) => listed.has(episode.seasonNumber)),
  );
}

const estimatedMinutes = (series: Series, season: Season) => season.episodeFileCount * (series.runtimeMinutes ?? 0);

/** Minutes of a season: its loaded episodes, or its file count times the series' episode length. */
export function seasonMinutes(series: Series, season: Season, seasonEpisodes: readonly Episode[]): number {
  if (seasonEpisodes.length > 0) return sumRuntime(series, seasonEpisodes);
  return estimatedMinutes(series, season);
}

/** "Network · year · n seasons · duration total", leaving out what is missing. */
export function seriesMeta(series: Series, minutes: number): string {
  const network = series.network ?? "";
  const year = series.year ? String(series.year) : "";
  let line = network + (network && year ? " · " : "") + year;
  const count = series.seasons.length;
  if (count > 0) line += ` · ${count} ${count > 1 ? "seasons" : "season"}`;
  if (minutes > 0) line += ` · ${fmtDuration(minutes)} total`;
  return line;
}

/** Codes of the queued seasons, in text order of their numbers (S01, S10, S02). */
export const selectedSeasonCodes = (seasonNumbers: readonly number[]): string =>
  seasonNumbers
    .map(String)
    .sort(compareCodeUnits)
    .map((n) => seasonCode(Number(n)))
    .join(", ");
