/** A failure in words for people, and the system's own text when it says more. */
export type FailureWords = { words: string; detail?: string };

/** The words, and the detail unless it is empty or says the same. */
export const wordsOf = (words: string, detail: string): FailureWords =>
  detail && detail !== words ? { words, detail } : { words };
