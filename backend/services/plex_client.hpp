// PlexClient: the watch history of a Plex Media Server, gathered section by
// section, as TMDB ids of watched movies and (TVDB id, season, episode) of
// watched episodes. Items matched by the current agents name their ids in
// Guid children; those of the legacy agents in their own guid attribute.
// Best effort: whatever goes wrong, get_watched answers what it could
// gather. Built per request and closed on every path; every call is a GET.
#ifndef TROVELLA_SERVICES_PLEX_CLIENT_HPP
#define TROVELLA_SERVICES_PLEX_CLIENT_HPP

#include "http/http_client.hpp"
#include "services/connection_test.hpp"
#include "services/xml_children_reader.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

// What was played at least once.
struct WatchedSets {
  std::set<std::int64_t> movies;                      // TMDB ids
  std::set<std::array<std::int64_t, 3>> episodes;  // TVDB id, season, episode
};

// What get_watched gathers: the watched sets, and the IMDb ids ("tt0133093")
// of watched movies for which Plex gives no TMDB id, left for the caller to
// match.
struct WatchHistory {
  WatchedSets watched;
  std::set<std::string> imdb_only_movies;
  // Why the history, or part of it, could not be read, as a connection test
  // says it (services/connection_test.hpp); empty when all of it was read.
  std::string failure;
};

class PlexClient {
 public:
  static constexpr http::ClientTimeouts kTimeouts = http::ClientTimeouts::all(std::chrono::seconds(60));

  // The address is "http://" + host + ":" + port. Throws http::InvalidAddress
  // when that is no valid address.
  PlexClient(boost::asio::any_io_executor executor, std::string_view host, std::int64_t port,
             std::string token, http::ClientTimeouts timeouts = kTimeouts);

  // Never throws: a failure gives what was gathered before it (see the
  // section guard in the implementation), and why in `failure`.
  boost::asio::awaitable<WatchHistory> get_watched();

  // Connected exactly when the server answers 200 to the section list, which,
  // unlike `identity`, needs a valid token. Never throws.
  boost::asio::awaitable<ConnectionTestResult> test_connection() {
    return test_with_get(http_, "library/sections");
  }

  http::HttpClient& http() { return http_; }
  boost::asio::awaitable<void> close() { return http_.close(); }

 private:
  struct Section {
    std::optional<std::string> key;
    std::optional<std::string> type;
  };

  // GET `path`, the root's children of a success answer handed to `each` as
  // they arrive. Throws std::runtime_error for an answer other than 200,
  // http::ClientError, MalformedAnswer and what `each` throws.
  boost::asio::awaitable<void> get_list(const std::string& path, const http::QueryParams& query,
                                        XmlChildrenReader::Each each);
  // The library sections in the server's order. Throws as get_list.
  boost::asio::awaitable<std::vector<Section>> get_sections();
  boost::asio::awaitable<void> add_watched_movies(const std::string& key, WatchHistory& history);
  boost::asio::awaitable<void> add_watched_episodes(const std::string& key, WatchedSets& watched);

  http::HttpClient http_;
};

}  // namespace trovella::services

#endif
