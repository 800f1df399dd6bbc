// Searches match without regard to accents and letter case: "cafe" finds
// "Café" and "AMELIE" finds "Amélie". Letters that are not an accented form
// of another (æ, ø, ß) stay as they are.

const COMBINING_MARKS = /\p{M}/gu;

export const foldForSearch = (text: string): string =>
  text.normalize("NFD").replace(COMBINING_MARKS, "").toLowerCase();

const foldedTitles = new WeakMap<object, string>();

/** A record's title folded for search, worked out once per record: a keystroke searches thousands. */
export function foldedTitle(record: { title: string }): string {
  let folded = foldedTitles.get(record);
  if (folded === undefined) {
    folded = foldForSearch(record.title);
    foldedTitles.set(record, folded);
  }
  return folded;
}
