/** The text of a failure as the UI shows it: the API client's message, or the transport's own. */
export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
