import { useDeferredValue, useMemo, useState } from "react";
import { LoadFailure } from "../../components/load-failure";
import { LoadingScreen } from "../../components/ui/screen-message";
import { WatchedNotice } from "../../components/watched-notice";
import {
  RefreshButton,
  SearchBox,
  SelectBox,
  Toolbar,
  TagSelect,
  ToolbarCounter,
  type SelectOption,
} from "../../components/ui/toolbar";
import type { Movie } from "../../lib/types";
import { appStore, useAppStore } from "../../stores/app-store";
import { MOVIE_SORT_OPTIONS, filterMovies, genreList, sortMovies } from "./filter-movies";
import { MovieGrid } from "./movie-grid";
import { useHideWatchedDefault } from "./use-hide-watched-default";
import { useMovieLibrary } from "./use-movie-library";
import { WatchedFilter } from "./watched-filter";

/** Defined once, so typing a search does not redraw the cards that stay. */
const toggleMovie = (movie: Movie) => {
  const { isMovieSelected, removeMovie, addMovie } = appStore.getState();
  if (isMovieSelected(movie.id)) removeMovie(movie.id);
  else addMovie(movie);
};

/** The movie library as a grid of posters, with its filters and the selection. */
export function MoviesScreen() {
  const { loading, failure, tags, refresh } = useMovieLibrary();
  useHideWatchedDefault();
  const movies = useAppStore((s) => s.movies);
  const hideWatched = useAppStore((s) => s.hideWatched);
  const watchedMovies = useAppStore((s) => s.watchedMovies);
  const selectedMovies = useAppStore((s) => s.queue.movies);

  const [search, setSearch] = useState("");
  const [genre, setGenre] = useState("");
  const [sortKey, setSortKey] = useState("title");
  const [tag, setTag] = useState("");
  const deferredSearch = useDeferredValue(search);

  const genres = useMemo(() => genreList(movies), [movies]);
  const sorted = useMemo(() => sortMovies(movies, sortKey), [movies, sortKey]);
  const shown = useMemo(
    () => filterMovies(sorted, { hideWatched, watchedMovies, search: deferredSearch, genre, tag }),
    [sorted, hideWatched, watchedMovies, deferredSearch, genre, tag],
  );
  const selectedIds = useMemo(() => new Set(selectedMovies.map((movie) => movie.id)), [selectedMovies]);

  const genreOptions = useMemo<SelectOption[]>(
    () => [{ value: "", label: "All genres" }, ...genres.map((g) => ({ value: g, label: g }))],
    [genres],
  );

  if (loading) return <LoadingScreen text=" Loading movies from Radarr… (first load may take a moment)" />;
  if (failure) return <LoadFailure service="Radarr" failure={failure} onRetry={refresh} />;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <Toolbar>
        <SearchBox placeholder="Search movies…" value={search} onChange={setSearch} />
        <SelectBox label="Genre" value={genre} options={genreOptions} onChange={setGenre} />
        <SelectBox label="Sort" value={sortKey} options={MOVIE_SORT_OPTIONS} onChange={setSortKey} />
        <TagSelect tags={tags} value={tag} onChange={setTag} />
        <div className="flex-1" />
        <ToolbarCounter>
          {shown.length} movies · {selectedMovies.length} selected
        </ToolbarCounter>
        <RefreshButton title="Refresh from Radarr" onClick={refresh} />
        <WatchedFilter />
      </Toolbar>
      <WatchedNotice />
      <MovieGrid movies={shown} selectedIds={selectedIds} watchedMovies={watchedMovies} onToggle={toggleMovie} />
    </div>
  );
}
