/*
 * Two hashes are built side by side: the thread that reads the source feeds one, the read-back
 * thread feeds the other. The target's watcher publishes how far the copy is on the device, and
 * the read-back thread turns that into windows to fetch and hash. finish() lets it go past the
 * last whole window, waits for it to end and only then compares the digests. Flags and lengths are
 * shared under `mutex_`.
 */
#include "services/copy_verification.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace trovella::services {

CopyVerification::CopyVerification(PartFile& target, const CopyEnvironment& environment)
    : target_(target), tuning_(environment.tuning) {
  target_.watch([this](std::int64_t length, bool all) {
    std::lock_guard lock(mutex_);
    on_device_ = length;
    if (all) flushed_length_ = length;
    changed_.notify_all();
  });
  boost::asio::post(environment.read_back_threads, [this] { read_back(); });
}

CopyVerification::~CopyVerification() {
  target_.watch({});
  std::unique_lock lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  // The posted task uses this object, so even one that has not begun is waited for; it then leaves
  // at its first look at `stopping_`.
  changed_.wait(lock, [this] { return ended_; });
}

BytesSeen CopyVerification::source_side() {
  return [this](std::string_view bytes) { source_.add(bytes); };
}

void CopyVerification::read_back() {
  try {
    auto buffer = std::make_unique_for_overwrite<char[]>(tuning_.piece_size);
    const std::int64_t window = tuning_.read_back_window;
    // Bytes before `checked` are hashed; [checked, fetched) was asked of the
    // device last, and is read once the next window has been asked for, so
    // that the device reads one while the other is hashed.
    std::int64_t checked = 0;
    std::int64_t fetched = 0;
    for (;;) {
      std::int64_t limit = 0;
      bool all = false;
      {
        std::unique_lock lock(mutex_);
        // With 32 MiB windows and a 70 MiB copy: at 32 nothing is hashed yet, at 64 the first
        // window is, and finishing hashes 32 to 64, then 64 to 70.
        changed_.wait(lock, [&] { return stopping_ || finishing_ || on_device_ >= fetched + window; });
        if (stopping_) break;
        all = finishing_;
        // Still -1 if finish() came before the flush, which would end the loop with fetched bytes
        // unhashed.
        limit = all ? flushed_length_ : on_device_;
      }
      if (fetched < limit) {
        const std::int64_t end = std::min(fetched + window, limit);
        target_.refetch(fetched, end);
        hand_over(checked, fetched, buffer.get());
        checked = fetched;
        fetched = end;
      } else if (all) {
        hand_over(checked, limit, buffer.get());
        break;
      }
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  // Notified under the lock, as the destructor may destroy `changed_` once it sees `ended_`.
  changed_.notify_all();
}

void CopyVerification::hand_over(std::int64_t begin, std::int64_t end, char* buffer) {
  for (std::int64_t offset = begin; offset < end;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(tuning_.piece_size), end - offset));
    const std::size_t got = target_.read_from_device(offset, {buffer, wanted});
    // A copy shorter than it was written reads back short, and differs.
    if (got == 0) return;
    copy_.add({buffer, got});
    offset += static_cast<std::int64_t>(got);
    read_back_ += static_cast<std::int64_t>(got);
  }
}

void CopyVerification::finish(std::int64_t total, const std::function<void(std::int64_t)>& progress,
                              const std::function<void()>& stop_if_requested) {
  std::int64_t told = read_back_;
  progress(told);
  std::unique_lock lock(mutex_);
  finishing_ = true;
  changed_.notify_all();
  for (;;) {
    const bool ended = changed_.wait_for(lock, tuning_.read_back_stop_look, [this] { return ended_; });
    // The callbacks run unlocked, so the read-back goes on meanwhile.
    lock.unlock();
    if (!ended) stop_if_requested();
    if (read_back_ != told) progress(told = read_back_);
    lock.lock();
    if (ended) break;
  }
  // A failed read is passed on as it is, without discarding the target.
  if (failure_) std::rethrow_exception(failure_);
  if (read_back_ != total || copy_.digest() != source_.digest()) {
    target_.discard();
    throw std::runtime_error("verification failed");
  }
}

}  // namespace trovella::services
