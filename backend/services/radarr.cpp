/*
 * Reads two lists from Radarr's API, the movies and one movie's extra files, element by element,
 * and passes on only movies with a file and extra files marked as subtitles. The structs hold the
 * JSON members wanted, described so that the reader can fill them by name. Both calls run alike: a
 * local callback takes each element as get_array reads it, then the status is checked, and only
 * after that is the gathered result returned.
 */
#include "services/radarr.hpp"

#include "services/answer_reader.hpp"
#include "services/json_array_reader.hpp"


namespace trovella::services {

namespace asio = boost::asio;

namespace {

struct QualityName {
  std::string name;
};
BOOST_DESCRIBE_STRUCT(QualityName, (), (name))

struct MovieQuality {
  QualityName quality;
};
BOOST_DESCRIBE_STRUCT(MovieQuality, (), (quality))

struct MovieFile {
  std::string path;
  std::int64_t size = 0;
  MovieQuality quality;
  static constexpr std::array<std::string_view, 2> required_members{"path", "size"};
};
BOOST_DESCRIBE_STRUCT(MovieFile, (), (path, size, quality))

struct Movie {
  std::int64_t id = 0;
  std::string title;
  std::int64_t year = 0;
  std::int64_t tmdbId = 0;
  std::string imdbId;
  std::vector<std::string> genres;
  std::vector<std::int64_t> tags;
  MovieFile movieFile;
  std::vector<Image> images;
  std::string path;  // the movie's folder
  static constexpr std::array<std::string_view, 4> required_members{"id", "title", "year",
                                                                    "movieFile"};
};
BOOST_DESCRIBE_STRUCT(Movie, (),
                      (id, title, year, tmdbId, imdbId, genres, tags, movieFile, images, path))

// An entry of GET api/v3/extrafile: "subtitle", "metadata" or "other".
struct ExtraFile {
  std::string relativePath;
  std::string type;
  static constexpr std::array<std::string_view, 2> required_members{"relativePath", "type"};
};
BOOST_DESCRIBE_STRUCT(ExtraFile, (), (relativePath, type))

}  // namespace

bool has_movie_file(const ArrayElement& movie) {
  // Read apart from the full Movie, which requires movieFile, so that a movie without one is left
  // out before that read. An absent or empty movieFile counts as no file even when hasFile is
  // true.
  auto check = read_answer<MovieFileCheck>(movie, [] { return boost::json::array{"movie"}; });
  return check.hasFile && check.movieFile && check.movieFile->members > 0;
}

asio::awaitable<TmdbIdsByImdbId> RadarrClient::get_movies(std::function<void(const RadarrMovie&)> each) {
  // Gathered first and put in the map at once: a map grown a movie at a
  // time rehashes its nodes again and again.
  std::vector<std::pair<std::string, std::int64_t>> imdb_ids;
  auto add = [&each, &imdb_ids](const ArrayElement& element, std::size_t i) {
    if (!has_movie_file(element)) return;
    auto movie = read_answer<Movie>(element, "movies", i);
    // The IMDb id can be moved away, as RadarrMovie has no member for it. A movie with an empty
    // IMDb id or a TMDB id of 0 stays out of the map but still goes to `each`.
    if (!movie.imdbId.empty() && movie.tmdbId != 0) imdb_ids.emplace_back(std::move(movie.imdbId), movie.tmdbId);
    // Positional, so the values must keep the order of RadarrMovie's members; several are strings,
    // and two swapped would still compile.
    each({movie.id, std::move(movie.title), movie.year, movie.tmdbId, std::move(movie.genres),
          std::move(movie.tags), std::move(movie.movieFile.path), movie.movieFile.size,
          std::move(movie.movieFile.quality.quality.name), poster_url(movie.images),
          std::move(movie.path)});
  };
  http::ClientResponse response = co_await get_array<MovieFileCheck, Movie>(http(), "api/v3/movie", {}, add);
  response.throw_unless_success();
  TmdbIdsByImdbId tmdb_ids;
  tmdb_ids.reserve(imdb_ids.size());
  // In a multimap, two movies with the same IMDb id both keep their entry.
  for (auto& [imdb_id, tmdb_id] : imdb_ids) tmdb_ids.emplace(std::move(imdb_id), tmdb_id);
  co_return tmdb_ids;
}

asio::awaitable<std::vector<std::string>> RadarrClient::get_subtitle_paths(std::int64_t movie_id) {
  std::vector<std::string> paths;
  auto add = [&paths](const ArrayElement& element, std::size_t i) {
    auto file = read_answer<ExtraFile>(element, "extra files", i);
    if (file.type == "subtitle") paths.push_back(std::move(file.relativePath));
  };
  http::QueryParams query{{"movieId", std::to_string(movie_id)}};
  http::ClientResponse response =
      co_await get_array<ExtraFile>(http(), "api/v3/extrafile", std::move(query), add);
  response.throw_unless_success();
  co_return paths;
}

}  // namespace trovella::services
