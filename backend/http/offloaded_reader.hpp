// A BodyReader's work done on another thread while the event loop reads on:
// the pieces of an answer are handed, in order, to a strand of a worker pool,
// at most a few megabytes ahead, so that reading and inflating an answer and
// what the reader makes of it run at the same time on two cores.
//
// Used from the event loop's thread; the reader runs on the strand only.
#ifndef TROVELLA_HTTP_OFFLOADED_READER_HPP
#define TROVELLA_HTTP_OFFLOADED_READER_HPP

#include "http/body_reader.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace trovella::http {

class OffloadedReader {
 public:
  // What may wait for the reader before the loop waits in room().
  static constexpr std::size_t kAhead = 4 * 1024 * 1024;
  // While the reader is busy, pieces are gathered up to this size and handed
  // over together: each hand-over may wake a thread.
  static constexpr std::size_t kGathered = 128 * 1024;

  // `reader` runs on a strand of `work`; the loop's coroutines wait on `loop`.
  OffloadedReader(BodyReader& reader, boost::asio::any_io_executor loop,
                  boost::asio::any_io_executor work);
  OffloadedReader(const OffloadedReader&) = delete;
  OffloadedReader& operator=(const OffloadedReader&) = delete;
  // REQUIRES: finish() or drain() was awaited after the last write().
  ~OffloadedReader();

  // Hands a copy of the next piece over, at once or, while the reader is
  // busy, with the next; once the reader has failed, pieces are dropped. The
  // copies' buffers are used again once read: a large answer passes through
  // a few buffers, not one fresh allocation per piece.
  void write(std::string_view piece);
  // Waits while more than kAhead bytes wait for the reader.
  boost::asio::awaitable<void> room();
  // Whether the reader has failed (reading the answer on is then of no use),
  // and with what; the failure is complete once drain() or finish() returned.
  bool failed() const;
  std::exception_ptr failure() const;
  // Waits for the pieces handed over, then for reader.finish(); throws what
  // the reader threw.
  boost::asio::awaitable<void> finish();
  // Waits for the pieces handed over, and no more (on paths that give up).
  boost::asio::awaitable<void> drain();

 private:
  void hand_over();

  struct State;
  std::shared_ptr<State> state_;
  std::string gathered_;  // pieces not handed over yet
};

}  // namespace trovella::http

#endif
