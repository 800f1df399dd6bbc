/*
 * Serialises work on one destination path: acquire turns the path into a key, waits while held_
 * has that key, then inserts its own timer and returns a Guard. Releasing the Guard cancels that
 * timer and wakes its waiters. They look the key up again, so one takes it and the others wait on
 * the new timer.
 */
#include "services/destination_locks.hpp"

#include "platform/utf8_paths.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <filesystem>

namespace trovella::services {

namespace asio = boost::asio;

namespace {

// Two spellings of one path share a lock.
std::string lock_key(const std::string& dest) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(platform::path_from_utf8(dest), ec);
  if (ec) return dest;
  return platform::utf8_from_path(platform::fold_name_case(absolute.lexically_normal()));
}

}  // namespace

DestinationLocks::Guard& DestinationLocks::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    locks_ = std::move(other.locks_);
    key_ = std::move(other.key_);
  }
  return *this;
}

void DestinationLocks::Guard::release() {
  if (!locks_) return;
  auto& held = locks_->held_;
  if (auto it = held.find(key_); it != held.end()) {
    // Cancelling only queues the waiters' completions, so the key is gone from held_ before they
    // look again.
    it->second->cancel();
    held.erase(it);
  }
  locks_.reset();
}

asio::awaitable<DestinationLocks::Guard> DestinationLocks::acquire(std::string dest) {
  std::string key = lock_key(dest);
  for (auto it = held_.find(key); it != held_.end(); it = held_.find(key)) {
    std::shared_ptr<asio::steady_timer> released = it->second;
    // A release ends this wait with an error code, which as_tuple returns instead of throwing; the
    // coroutine's cancellation state then tells an abort from a wake-up.
    co_await released->async_wait(asio::as_tuple(asio::use_awaitable));
    if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none)
      throw boost::system::system_error(asio::error::operation_aborted);
  }
  auto executor = co_await asio::this_coro::executor;
  held_.emplace(key, std::make_shared<asio::steady_timer>(
                         executor, asio::steady_timer::time_point::max()));
  co_return Guard(shared_from_this(), key);
}

}  // namespace trovella::services
