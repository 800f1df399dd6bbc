import type { Episode, Movie } from "./types";

// The id of a copy item, under which queue checks and runs report it:
// "movie-{id}" for a Radarr movie's file, "ep-{id}" for a Sonarr episode's.

export const movieItemId = (movie: Movie) => `movie-${movie.id}`;

export const episodeItemId = (episode: Episode) => `ep-${episode.id}`;
