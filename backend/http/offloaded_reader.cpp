#include "http/offloaded_reader.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace trovella::http {

namespace asio = boost::asio;

struct OffloadedReader::State {
  State(BodyReader& reader, asio::any_io_executor loop, asio::any_io_executor work)
      : reader(reader), loop(std::move(loop)), strand(asio::make_strand(std::move(work))) {}

  // Runs `step` of the reader on the strand unless it has failed already.
  template <class Step>
  void run(Step step) {
    if (failed.load(std::memory_order_acquire)) return;
    try {
      step();
    } catch (...) {
      // Stored before the flag is released, so a thread that sees failed as true also sees the
      // complete exception. Later steps return early, so it is written once.
      failure = std::current_exception();
      failed.store(true, std::memory_order_release);
    }
  }

  BodyReader& reader;
  asio::any_io_executor loop;
  asio::strand<asio::any_io_executor> strand;
  std::atomic<std::size_t> waiting{0};  // bytes handed over, not yet read
  std::atomic<bool> failed{false};
  std::exception_ptr failure;           // written on the strand before `failed`
  asio::steady_timer* wake = nullptr;   // the loop's, while room() waits
  std::atomic<bool> room_wanted{false};  // room() is running: the strand wakes it
  std::mutex spare_mutex;
  std::vector<std::string> spare;       // buffers of pieces read, to be filled again
};

OffloadedReader::OffloadedReader(BodyReader& reader, asio::any_io_executor loop,
                                 asio::any_io_executor work)
    : state_(std::make_shared<State>(reader, std::move(loop), std::move(work))) {}

OffloadedReader::~OffloadedReader() = default;

void OffloadedReader::write(std::string_view piece) {
  if (failed()) return;
  if (gathered_.empty()) {
    std::lock_guard lock(state_->spare_mutex);
    if (!state_->spare.empty()) {
      gathered_ = std::move(state_->spare.back());
      state_->spare.pop_back();
    }
    gathered_.clear();
  }
  gathered_.append(piece);
  if (state_->waiting.load() > 0 && gathered_.size() < kGathered) return;
  hand_over();
}

void OffloadedReader::hand_over() {
  if (gathered_.empty()) return;
  state_->waiting += gathered_.size();
  asio::post(state_->strand, [state = state_, piece = std::move(gathered_)]() mutable {
    state->run([&] { state->reader.write(piece); });
    state->waiting -= piece.size();
    {
      std::lock_guard lock(state->spare_mutex);
      state->spare.push_back(std::move(piece));
    }
    if (state->room_wanted.load()) {
      asio::post(state->loop, [state] {
        if (state->wake) state->wake->cancel();
      });
    }
  });
  gathered_ = {};
}

asio::awaitable<void> OffloadedReader::room() {
  // Set before `waiting` is looked at, as the strand lowers `waiting` before
  // it looks at this: a wait always has a wake-up coming.
  state_->room_wanted.store(true);
  while (state_->waiting.load() > kAhead && !failed()) {
    asio::steady_timer timer(state_->loop, asio::steady_timer::time_point::max());
    state_->wake = &timer;
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    state_->wake = nullptr;
  }
  state_->room_wanted.store(false);
}

bool OffloadedReader::failed() const { return state_->failed.load(std::memory_order_acquire); }

std::exception_ptr OffloadedReader::failure() const {
  return failed() ? state_->failure : nullptr;
}

asio::awaitable<void> OffloadedReader::finish() {
  hand_over();
  asio::post(state_->strand, [state = state_] { state->run([&] { state->reader.finish(); }); });
  co_await drain();
  if (failed()) std::rethrow_exception(state_->failure);
}

// A turn on the strand after everything handed to it; the coroutine goes on
// on its own executor.
asio::awaitable<void> OffloadedReader::drain() {
  hand_over();
  co_await asio::post(state_->strand, asio::use_awaitable);
}

}  // namespace trovella::http
