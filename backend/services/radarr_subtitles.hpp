// What Radarr lists as the subtitle files of the movies of one queue run (or
// check), asked once per movie. Radarr's trouble never fails an item: a movie
// whose list cannot be had simply has no subtitle files from Radarr, and the
// files found beside its video still go with it.
#ifndef TROVELLA_SERVICES_RADARR_SUBTITLES_HPP
#define TROVELLA_SERVICES_RADARR_SUBTITLES_HPP

#include "services/radarr.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

// The Radarr movie id of a queue item id "movie-{id}"; nothing for any other
// id.
std::optional<std::int64_t> radarr_movie_id(std::string_view item_id);

// Not thread-safe: used from the event loop that runs `executor`. Calls may
// overlap (a run looks up several items at once); Radarr is asked one at a
// time, in the order of the calls.
class RadarrSubtitles {
 public:
  // Asks the Radarr at host:port (with the other Radarr calls' time-outs);
  // none is asked when `host` is empty or the settings form no address.
  RadarrSubtitles(boost::asio::any_io_executor executor, std::string_view host, std::int64_t port,
                  std::string api_key, std::string_view base_url,
                  http::ClientTimeouts timeouts = LibraryClient::kTimeouts);

  // The movie's subtitle files as Radarr lists them, relative to the movie's
  // folder; never throws. A malformed answer gives none, with a WARNING on
  // the log "queue". A failure to reach Radarr or a refusal (any status but
  // success) gives none too, with one WARNING, and Radarr is not asked again:
  // such trouble is the server's, not the movie's, and a server that does
  // not answer would otherwise cost a time-out per movie. A call cancelled
  // (its item stopped) gives none, without a word.
  boost::asio::awaitable<std::vector<std::string>> subtitle_paths(std::int64_t movie_id);

  // Radarr is not asked any more, after a failure to reach it or a refusal.
  bool given_up() const { return given_up_; }

  // Closes the connection; called once, after the last call has returned.
  boost::asio::awaitable<void> close();

 private:
  boost::asio::any_io_executor executor_;
  std::optional<RadarrClient> radarr_;
  bool given_up_ = false;
  // The calls under way, in their order: the first one asks, each of the
  // others waits on its timer until it is first.
  std::deque<std::shared_ptr<boost::asio::steady_timer>> turns_;
};

}  // namespace trovella::services

#endif
