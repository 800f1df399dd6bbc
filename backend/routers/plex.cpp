#include "routers/plex.hpp"

#include "routers/client_call.hpp"
#include "routers/movies.hpp"
#include "services/plex_client.hpp"
#include "state/app_state.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace trovella::routers {

namespace asio = boost::asio;
using services::PlexClient;

namespace {

// The watched sets, and why they hold less than Plex knows: nothing when
// the whole history was read.
struct WatchedAnswer {
  std::set<std::int64_t> movies;
  std::set<std::array<std::int64_t, 3>> episodes;
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(WatchedAnswer, (), (movies, episodes, error))

WatchedAnswer answer_of(services::WatchHistory history) {
  std::optional<std::string> error;
  if (!history.failure.empty()) error = std::move(history.failure);
  return {std::move(history.watched.movies), std::move(history.watched.episodes), std::move(error)};
}

// A movie that Plex knows by IMDb id only counts as the Radarr movie with
// that IMDb id: its TMDB id joins the watched movies. The movie list is the
// cached one, fetched (and cached) when there is none yet. When Radarr cannot
// give it, for whatever reason, those movies are left out and the next call
// tries again: Radarr trouble never fails the watched state.
asio::awaitable<void> add_movies_known_by_imdb(http::RequestContext& context,
                                               services::WatchHistory& history) {
  std::optional<state::CachedMovies>& cache = context.app.movie_cache;
  if (!cache) {
    try {
      cache = co_await fetch_movies(context);
    } catch (const std::exception&) {
      co_return;
    }
  }
  for (const std::string& imdb_id : history.imdb_only_movies) {
    auto [first, last] = cache->tmdb_ids_by_imdb_id->equal_range(imdb_id);
    for (; first != last; ++first) history.watched.movies.insert(first->second);
  }
}

}  // namespace

asio::awaitable<http::Response> get_watched(http::RequestContext& context) {
  config::PlexConfig plex = context.app.config_store.load_config().plex;
  // Without Plex there is no history to read; the library screens still work.
  if (plex.host.empty())
    co_return http::json_response(http::Status::ok, WatchedAnswer{.error = "Plex is not set up"});
  PlexClient client(co_await asio::this_coro::executor, plex.host, plex.port, plex.token);
  client.http().read_answers_on(context.pool);
  auto history = co_await with_client(client, "Plex",
                                      [](PlexClient& client) { return client.get_watched(); });
  if (!history.imdb_only_movies.empty()) co_await add_movies_known_by_imdb(context, history);
  co_return http::json_response(http::Status::ok, answer_of(std::move(history)));
}

}  // namespace trovella::routers
