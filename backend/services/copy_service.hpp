// Copies one file at a time on a pool of copy threads, reporting progress on
// the event loop, and turns every outcome into a CopyResult.
//
// A copy is written beside its destination as "<dest>.part", pushed to the
// device while it is written, and renamed into place once it is flushed; a
// failed copy removes its ".part" and leaves an earlier file at the
// destination untouched. Copies of the same destination take turns.
#ifndef TROVELLA_SERVICES_COPY_SERVICE_HPP
#define TROVELLA_SERVICES_COPY_SERVICE_HPP

#include "services/destination_locks.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace trovella::services {

// Outcomes: copied (success), skipped (success and skipped: the file was
// already there) and failed (error says why).
struct CopyResult {
  bool success = false;
  bool skipped = false;
  std::string error;
  static constexpr std::array<std::string_view, 1> required_members{"success"};
};
BOOST_DESCRIBE_STRUCT(CopyResult, (), (success, skipped, error))

// Bytes copied between two chances of a progress report. Each chunk is on
// the device by the time the next one is copied.
inline constexpr std::int64_t kChunkSize = 16 * 1024 * 1024;
// Least time between two progress reports of one copy.
inline constexpr std::chrono::milliseconds kProgressInterval{500};

// How a copy moves through its file; tests use smaller steps than the
// product's.
struct CopyPacing {
  std::int64_t chunk_size = kChunkSize;
  std::chrono::steady_clock::duration progress_interval = kProgressInterval;
};

// Awaited on the event loop for each progress report: bytes copied, total.
using ProgressCallback = std::function<boost::asio::awaitable<void>(std::int64_t, std::int64_t)>;
// Called on the copy thread for each progress report: bytes copied, total.
using ProgressReport = std::function<void(std::int64_t, std::int64_t)>;

// Copies `src` to `dest` (through "<dest>.part"), calling `progress_cb` after
// the first chunk, after each chunk that ends at least `progress_interval`
// after the last report, and with (total, total) once the file is in place.
// A plain file must keep the size `total` and its modification time
// throughout: a source that changes while it is copied fails the copy.
// Blocks; throws std::filesystem::filesystem_error or std::runtime_error on
// failure, making no final report.
void copy_file_blocking(const std::string& src, const std::string& dest, std::int64_t total,
                        const ProgressReport& progress_cb, const CopyPacing& pacing = {});

// One per process: it owns the copy threads. Used from one event loop; must
// be destroyed before that loop (its destructor waits for the copies under
// way, whose last reports go to the loop).
class CopyService {
 public:
  explicit CopyService(CopyPacing pacing = {});
  CopyService(const CopyService&) = delete;
  CopyService& operator=(const CopyService&) = delete;
  ~CopyService();

  // Copies `src` to `dest` on a copy thread and awaits `on_progress` for each
  // of its reports, in order. With `skip_existing`, a destination of the
  // source's size is left alone. Never throws: failures are failed results.
  // Cancelled, it returns at once; a copy already on its thread still runs to
  // its end, and one not yet begun never begins.
  boost::asio::awaitable<CopyResult> copy_file_with_progress(std::string src, std::string dest,
                                                             ProgressCallback on_progress = {},
                                                             bool skip_existing = false);

 private:
  CopyPacing pacing_;
  std::shared_ptr<DestinationLocks> destination_locks_ = std::make_shared<DestinationLocks>();
  boost::asio::thread_pool copy_threads_{4};  // last, so that it is joined first
};

}  // namespace trovella::services

#endif
