import { compareLocale } from "../../lib/compare";
import { pathParts } from "../../lib/paths";
import type { ScanFile } from "../../lib/types";

/** A video file, with the subtitle files that go with it (listed with it, not as files of their own). */
export type FileEntry = { name: string; sizeBytes: number; subtitleCount?: number };
export type SeasonGroup = { name: string; sizeBytes: number; files: FileEntry[] };
export type SeriesGroup = { name: string; sizeBytes: number; seasons: SeasonGroup[] };

const byName = (a: { name: string }, b: { name: string }) => compareLocale(a.name, b.name);

const fileEntry = ({ name, sizeBytes, subtitleCount }: ScanFile): FileEntry => ({ name, sizeBytes, subtitleCount });

/** Movie mode: every file, wherever it lies, by name. */
export const movieEntries = (files: readonly ScanFile[]): FileEntry[] =>
  files.map(fileEntry).sort(byName);

const PART_SUFFIX = ".part";

/** Partial copies, under the names their files will have once copied, by name. */
export const partialEntries = (files: readonly ScanFile[]): FileEntry[] =>
  movieEntries(files).map(({ name, sizeBytes }) => ({
    name: name.endsWith(PART_SUFFIX) ? name.slice(0, -PART_SUFFIX.length) : name,
    sizeBytes,
  }));

// "Show Name - S02E05 - Title.mkv": the shortest leading run before " - SxxEyy".
const LOOSE_EPISODE = /^(.+?) - [Ss](\d{2})[Ee]\d{2}/s;

/** The series and season a file belongs to, or undefined for a loose file that names none. */
export function placeEpisode(file: ScanFile): { series: string; season: string } | undefined {
  const parts = pathParts(file.relativePath);
  if (parts.length >= 3) return { series: parts[0], season: parts[1] };
  if (parts.length === 2) return { series: parts[0], season: "Episodes" };
  const match = LOOSE_EPISODE.exec(file.name);
  if (!match) return undefined;
  return { series: match[1].trim(), season: `Season ${Number(match[2])}` };
}

/**
 * TV mode: files grouped by series and season, both sorted by name as text
 * (Season 10 before Season 2); files keep the scan's order.
 */
export function tvEntries(files: readonly ScanFile[]): SeriesGroup[] {
  const series = new Map<string, { group: SeriesGroup; seasons: Map<string, SeasonGroup> }>();
  for (const file of files) {
    const place = placeEpisode(file);
    if (!place) continue;
    let show = series.get(place.series);
    if (!show) {
      show = { group: { name: place.series, sizeBytes: 0, seasons: [] }, seasons: new Map() };
      series.set(place.series, show);
    }
    let season = show.seasons.get(place.season);
    if (!season) {
      season = { name: place.season, sizeBytes: 0, files: [] };
      show.seasons.set(place.season, season);
      show.group.seasons.push(season);
    }
    season.files.push(fileEntry(file));
    season.sizeBytes += file.sizeBytes;
    show.group.sizeBytes += file.sizeBytes;
  }
  const groups = [...series.values()].map(({ group }) => group).sort(byName);
  for (const group of groups) group.seasons.sort(byName);
  return groups;
}
