/** The key under which a watched episode is known: "{tvdbId}-{season}-{episode}". */
export const episodeKey = (tvdbId: number, seasonNumber: number, episodeNumber: number): string =>
  `${tvdbId}-${seasonNumber}-${episodeNumber}`;
