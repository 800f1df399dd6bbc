/*
 * Answers the movie routes from Radarr: tags and the multi-file report through a client built for
 * the request, the movie list through the cache. For the list, cached_list calls fetch_movies when
 * the cache is empty or a refresh is asked for, and movie_fetch lets requests with equal settings
 * wait on one fetch. Calls run inside with_client, so the client is closed and connection failures
 * become a 502 before a result reaches the cache or the answer.
 */
#include "routers/movies.hpp"

#include "records/record_writer.hpp"
#include "routers/client_call.hpp"
#include "services/answer_reader.hpp"
#include "services/json_array_reader.hpp"
#include "services/radarr.hpp"
#include "state/app_state.hpp"

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace trovella::routers {

namespace asio = boost::asio;
using services::RadarrClient;

namespace {

// The member names are the keys of the report's JSON, so renaming one changes the answer.
struct MultiFileMovie {
  std::string title;
  std::int64_t year = 0;
  std::string importedFile;
  std::int64_t importedSizeBytes = 0;
  std::int64_t folderSizeBytes = 0;
  std::int64_t extraBytes = 0;
};
BOOST_DESCRIBE_STRUCT(MultiFileMovie, (),
                      (title, year, importedFile, importedSizeBytes, folderSizeBytes, extraBytes))

// What the report reads of a movie that has a file.
struct ImportedFile {
  std::string relativePath;
  // Stays 0 when Radarr leaves the size out or sends null; a folder of even 1 byte is then
  // reported.
  std::int64_t size = 0;
  static constexpr std::array<std::string_view, 1> required_members{"relativePath"};
};
BOOST_DESCRIBE_STRUCT(ImportedFile, (), (relativePath, size))

struct MovieFolder {
  std::string title;
  std::int64_t year = 0;
  std::int64_t sizeOnDisk = 0;
  ImportedFile movieFile;
  // sizeOnDisk is not required: when absent it counts as 0, which is not above 1.05 times a file's
  // size, so the movie is left out.
  static constexpr std::array<std::string_view, 3> required_members{"title", "year", "movieFile"};
};
BOOST_DESCRIBE_STRUCT(MovieFolder, (), (title, year, sizeOnDisk, movieFile))

std::vector<MultiFileMovie> multi_file_report(const http::ClientResponse& response) {
  std::vector<MultiFileMovie> report;
  services::read_array<services::MovieFileCheck, MovieFolder>(
      response, [&report](const services::ArrayElement& element, std::size_t i) {
        // Must come before read_answer: MovieFolder requires movieFile, so a movie without one
        // would fail the whole report instead of being skipped.
        if (!services::has_movie_file(element)) return;
        auto movie = services::read_answer<MovieFolder>(element, "movies", i);
        std::int64_t file_size = movie.movieFile.size;
        // Strictly above: for a file of 1000 bytes a folder of 1050 is left out, and one of 1060
        // is reported with 60 extra bytes.
        if (static_cast<double>(movie.sizeOnDisk) > 1.05 * static_cast<double>(file_size))
          report.push_back({std::move(movie.title), movie.year,
                            std::move(movie.movieFile.relativePath), file_size, movie.sizeOnDisk,
                            movie.sizeOnDisk - file_size});
      });
  // Byte order of the UTF-8 titles is code point order: capitals first.
  std::stable_sort(report.begin(), report.end(),
                   [](const MultiFileMovie& a, const MultiFileMovie& b) { return a.title < b.title; });
  return report;
}

RadarrClient radarr_client(const config::RadarrConfig& radarr, asio::any_io_executor executor) {
  return {std::move(executor), radarr.host, radarr.port, radarr.api_key, radarr.base_url};
}

RadarrClient radarr_client(http::RequestContext& context, asio::any_io_executor executor) {
  return radarr_client(context.app.config_store.load_config().radarr, std::move(executor));
}

}  // namespace

asio::awaitable<http::Response> get_movie_tags(http::RequestContext& context) {
  RadarrClient client = radarr_client(context, co_await asio::this_coro::executor);
  auto tags = co_await with_client(client, "Radarr",
                                   [](RadarrClient& radarr) { return radarr.get_tags(); });
  co_return http::json_response(http::Status::ok, tags);
}

asio::awaitable<state::CachedMovies> fetch_movies(http::RequestContext& context) {
  // Loaded once and used both to build the client and as the key given to movie_fetch, so a
  // request joins a fetch made with the settings it read itself.
  config::RadarrConfig radarr = context.app.config_store.load_config().radarr;
  // Captures copies, not the request context, as other requests may be waiting on the same fetch.
  // A lambda coroutine reads its captures from the closure, so the closure has to outlive the run.
  // The expected size is 0 without a cache; after a text of 1600 bytes it is 1700.
  auto fetch = [radarr, pool = context.pool,
                expected = expected_answer_size(context.app.movie_cache)]() -> asio::awaitable<state::CachedMovies> {
    RadarrClient client = radarr_client(radarr, co_await asio::this_coro::executor);
    client.http().read_answers_on(pool);
    co_return co_await with_client(
        client, "Radarr", [expected](RadarrClient& radarr) -> asio::awaitable<state::CachedMovies> {
          // The answer is written movie by movie on the reader's thread,
          // while the list still arrives.
          records::ListText answer(expected);
          auto tmdb_ids = co_await radarr.get_movies(
              [&answer](const services::RadarrMovie& movie) { answer.add(movie); });
          // Reached only once get_movies has completed, so no callback still adds to the text. If
          // it throws, no CachedMovies is made and the cache keeps its old list.
          co_return state::CachedMovies{
              {shared_text(answer.finish())},
              std::make_shared<const services::TmdbIdsByImdbId>(std::move(tmdb_ids))};
        });
  };
  co_return co_await context.app.movie_fetch.get(radarr, std::move(fetch));
}

asio::awaitable<http::Response> get_movies(http::RequestContext& context) {
  // The lambda is moved into the frame of cached_list, but it holds the context by reference, so
  // the context must outlive the awaitable.
  return routers::cached_list(context, context.app.movie_cache, [&context] { return fetch_movies(context); });
}

asio::awaitable<http::Response> get_multi_file_movies(http::RequestContext& context) {
  RadarrClient client = radarr_client(context, co_await asio::this_coro::executor);
  auto report = co_await with_client(
      client, "Radarr", [](RadarrClient& radarr) -> asio::awaitable<std::vector<MultiFileMovie>> {
        http::ClientResponse response = co_await radarr.http().get("api/v3/movie");
        // HttpError is outside the category with_client translates, so the detail stays "Radarr
        // error: 401" without the "unavailable" prefix. Other 2xx statuses count as failures too.
        if (response.status != 200)
          throw http::HttpError(http::Status::bad_gateway, fmt::format("Radarr error: {}", response.status));
        // Read inside the call, so that the client is also closed when an element cannot be read.
        co_return multi_file_report(response);
      });
  co_return http::json_response(http::Status::ok, report);
}

}  // namespace trovella::routers
