// One fetch shared by everyone who asks for it while it is under way, as
// when the movie list and the watched state, asked for at once, both need
// Radarr's whole movie list. Used on the event loop only.
#ifndef TROVELLA_STATE_SHARED_FETCH_HPP
#define TROVELLA_STATE_SHARED_FETCH_HPP

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace trovella::state {

// `Key` names what a fetch is of (the settings it uses): an ask for another
// key starts a fetch of its own. A fetch runs on its own, not within the
// request that started it, so it ends whoever still waits for it.
template <class T, class Key>
class SharedFetch {
 public:
  // The result of the fetch of `key` under way, or of `start()` (which gives
  // an awaitable of T) started now; throws what the fetch threw.
  template <class Start>
  boost::asio::awaitable<T> get(Key key, Start start) {
    auto executor = co_await boost::asio::this_coro::executor;
    std::shared_ptr<Flight> flight = flight_;
    if (!flight || flight->key != key) {
      flight = std::make_shared<Flight>(std::move(key), executor);
      flight_ = flight;
      boost::asio::co_spawn(executor, run(flight, std::move(start)), boost::asio::detached);
    }
    while (!flight->ended) co_await flight->ended_signal.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (flight->failure) std::rethrow_exception(flight->failure);
    co_return *flight->result;
  }

 private:
  struct Flight {
    Flight(Key key, const boost::asio::any_io_executor& executor)
        : key(std::move(key)), ended_signal(executor, boost::asio::steady_timer::time_point::max()) {}
    Key key;
    boost::asio::steady_timer ended_signal;  // cancelled when the fetch ends
    bool ended = false;
    std::optional<T> result;
    std::exception_ptr failure;
  };

  template <class Start>
  boost::asio::awaitable<void> run(std::shared_ptr<Flight> flight, Start start) {
    try {
      flight->result.emplace(co_await start());
    } catch (...) {
      flight->failure = std::current_exception();
    }
    flight->ended = true;
    if (flight_ == flight) flight_.reset();
    flight->ended_signal.cancel();
  }

  std::shared_ptr<Flight> flight_;  // the fetch under way, if any
};

}  // namespace trovella::state

#endif
