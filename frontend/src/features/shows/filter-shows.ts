import { compareLocale } from "../../lib/compare";
import { foldForSearch, foldedTitle } from "../../lib/search-text";
import type { Series } from "../../lib/types";

export const SHOW_SORT_OPTIONS = [
  { value: "title", label: "A–Z" },
  { value: "year", label: "Newest first" },
  { value: "size", label: "Largest first" },
] as const;

export const SIZE_OPTIONS = [
  { value: "", label: "Any size" },
  { value: "1", label: "1 GB+" },
  { value: "5", label: "5 GB+" },
  { value: "10", label: "10 GB+" },
  { value: "20", label: "20 GB+" },
  { value: "50", label: "50 GB+" },
  { value: "100", label: "100 GB+" },
] as const;

type ShowSortKey = (typeof SHOW_SORT_OPTIONS)[number]["value"];

const showOrder: Record<ShowSortKey, (a: Series, b: Series) => number> = {
  title: (a, b) => compareLocale(a.title, b.title),
  year: (a, b) => (b.year ?? 0) - (a.year ?? 0),
  size: (a, b) => (b.sizeOnDisk ?? 0) - (a.sizeOnDisk ?? 0),
};

export type ShowFilter = { search: string; tag: string; minSizeGb: string; sortKey: string };

/** The series to list, filtered and then stably sorted (equal keys keep the received order). */
export function visibleShows(shows: readonly Series[], { search, tag, minSizeGb, sortKey }: ShowFilter): Series[] {
  const needle = foldForSearch(search);
  const tagId = tag ? Number(tag) : undefined;
  const minBytes = minSizeGb ? Number(minSizeGb) * 1_000_000_000 : 0;
  return shows
    .filter(
      (series) =>
        foldedTitle(series).includes(needle) &&
        (tagId === undefined || (series.tags ?? []).includes(tagId)) &&
        (series.sizeOnDisk ?? 0) >= minBytes,
    )
    .sort(showOrder[sortKey as ShowSortKey] ?? showOrder.title);
}
