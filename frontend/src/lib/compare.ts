// Two text orders: the platform's collation for the user's language (letters
// alphabetical whatever their case, digits not read as numbers), and plain
// UTF-16 code-unit order (every upper-case letter before every lower-case one).

const collator = new Intl.Collator();

export const compareLocale = (a: string, b: string): number => collator.compare(a, b);

export const compareCodeUnits = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);
