/*
 * Reads a movie id out of a queue item id, and looks up subtitle lists over one client that takes
 * one call at a time. Calls line up in turns_: the front one asks, and when it leaves it wakes the
 * next. given_up_, once set, turns waiting and later calls away with an empty list.
 */
#include "services/radarr_subtitles.hpp"

#include "log/log.hpp"
#include "services/answer_reader.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <charconv>

namespace trovella::services {

namespace asio = boost::asio;

std::optional<std::int64_t> radarr_movie_id(std::string_view item_id) {
  constexpr std::string_view prefix = "movie-";
  if (!item_id.starts_with(prefix)) return std::nullopt;
  std::string_view digits = item_id.substr(prefix.size());
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // from_chars stops at the first character that is no digit, so "1x" gives 1 with `end` too
  // early; a number too large sets `ec`.
  if (digits.empty() || digits.front() == '-' || ec != std::errc() ||
      end != digits.data() + digits.size())
    return std::nullopt;
  return id;
}

RadarrSubtitles::RadarrSubtitles(asio::any_io_executor executor, std::string_view host,
                                 std::int64_t port, std::string api_key, std::string_view base_url,
                                 http::ClientTimeouts timeouts)
    : executor_(executor) {
  if (host.empty()) return;
  try {
    radarr_.emplace(std::move(executor), host, port, std::move(api_key), base_url, timeouts);
  } catch (const http::InvalidAddress& e) {
    log::get("queue")->warn("Subtitles listed by Radarr are left out: {}", e.what());
  }
}

asio::awaitable<std::vector<std::string>> RadarrSubtitles::subtitle_paths(std::int64_t movie_id) {
  if (!radarr_ || given_up_) co_return std::vector<std::string>{};
  auto turn = std::make_shared<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
  turns_.push_back(turn);
  // Leaves the line however the call ends, and lets the next one ask.
  struct Leave {
    std::deque<std::shared_ptr<asio::steady_timer>>& turns;
    const std::shared_ptr<asio::steady_timer>& turn;
    ~Leave() {
      // A call stopped while waiting leaves from further back and wakes none, as the front one
      // still has its turn.
      bool first = turns.front() == turn;
      std::erase(turns, turn);
      if (first && !turns.empty()) turns.front()->cancel();
    }
  } leave{turns_, turn};
  // The timer never expires by itself: the wait ends when the call ahead cancels it or this call
  // is stopped. as_tuple keeps either from throwing, and the state read next tells them apart.
  if (turns_.front() != turn) co_await turn->async_wait(asio::as_tuple(asio::use_awaitable));
  if (given_up_ || (co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none)
    co_return std::vector<std::string>{};

  // Carried out of the handler, since co_await is not allowed inside a catch block.
  std::optional<std::string> failure;
  try {
    co_return co_await radarr_->get_subtitle_paths(movie_id);
  } catch (const MalformedAnswer& e) {
    log::get("queue")->warn("Radarr's subtitle list of movie {} is left out: {}", movie_id, e.what());
  } catch (const http::ClientError& e) {
    failure = e.what();
  }
  // A stopped call can fail because of the stop, which says nothing about the server, so it must
  // not set given_up_.
  if (failure && (co_await asio::this_coro::cancellation_state).cancelled() == asio::cancellation_type::none) {
    given_up_ = true;
    log::get("queue")->warn("Subtitles listed by Radarr are left out from movie {} on: {}", movie_id, *failure);
  }
  co_return std::vector<std::string>{};
}

asio::awaitable<void> RadarrSubtitles::close() {
  if (radarr_) co_await radarr_->close();
}

}  // namespace trovella::services
