// Copies one file at a time on a pool of copy threads, reporting progress on
// the event loop, and turns every outcome into a CopyResult.
//
// A copy is written beside its destination as "<dest>.part", pushed to the
// device while it is written, and renamed into place once it is flushed (and,
// when asked, read back from the device and compared); an earlier file at the
// destination stays untouched until then. A copy that is stopped or fails
// part-way keeps its ".part" together with what identifies its source, and
// the next copy of the same unchanged source goes on from there. Copies of
// the same destination take turns.
#ifndef TROVELLA_SERVICES_COPY_SERVICE_HPP
#define TROVELLA_SERVICES_COPY_SERVICE_HPP

#include "services/destination_locks.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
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

// Bytes copied between two chances of a progress report.
inline constexpr std::int64_t kChunkSize = 16 * 1024 * 1024;
// Copies on their threads at once at most: enough for a queue run to keep
// small files written while those before them wait for a shared flush.
inline constexpr std::size_t kCopyThreads = 16;
// Least time between two progress reports of one copy.
inline constexpr std::chrono::milliseconds kProgressInterval{500};

// How a copy moves through its file; tests use smaller steps than the
// product's.
struct CopyPacing {
  std::int64_t chunk_size = kChunkSize;
  std::chrono::steady_clock::duration progress_interval = kProgressInterval;
};

struct CopyOptions {
  // A destination of the source's size is left alone.
  bool skip_existing = false;
  // The copy is read back from the device and compared with what was read
  // from the source before it is put in place.
  bool verify = false;
};

// What a progress report is about: the bytes being copied; all of them
// written, the copy being flushed (and verified, when asked) before it is put
// in place, so that another copy may begin; or a verified copy being read
// back.
enum class CopyPhase { copying, flushing, verifying };

struct CopyProgress {
  CopyPhase phase = CopyPhase::copying;
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool operator==(const CopyProgress&) const = default;
};

// Awaited on the event loop for each progress report.
using ProgressCallback = std::function<boost::asio::awaitable<void>(CopyProgress)>;
// Called on the copy thread for each progress report.
using ProgressReport = std::function<void(const CopyProgress&)>;
// Asked on the copy thread between pieces: true once the copy is to stop.
using StopRequested = std::function<bool()>;

// Thrown on the copy thread when a copy stops because it was asked to.
class CopyStopped : public std::runtime_error {
 public:
  CopyStopped() : std::runtime_error("The copy was stopped") {}
};

// One file to copy on a copy thread.
struct CopyTask {
  std::string src;
  std::string dest;
  std::int64_t total = 0;  // the source's size, as announced
  bool verify = false;
};

// Copies `task.src` to `task.dest` through "<dest>.part", going on from a
// partial copy of the same unchanged source when one is there and its last
// bytes still match the source's. Reports: where a resumed copy begins, after
// the first chunk, after each chunk that ends at least `progress_interval`
// after the last report; (flushing, total, total) when all bytes are written
// and the flush begins; for a verified copy, once it is flushed, when the
// read-back of what is left begins (at the bytes already read back while it
// was written: a large copy is read back as it reaches the device) and as it
// goes; and once more with (total, total) when the file is in place.
// A plain source must keep the size `total` and its modification time
// throughout: one that changes fails the copy and its ".part" is removed, as
// is the ".part" of a copy that fails verification ("verification failed").
// Between pieces it asks `stop_requested`, and throws CopyStopped when told
// to stop, keeping the ".part" for later. Blocks; throws
// std::filesystem::filesystem_error or std::runtime_error on failure,
// making no final report.
void copy_file_blocking(const CopyTask& task, const ProgressReport& report,
                        const StopRequested& stop_requested, const CopyPacing& pacing = {});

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
  // of its reports, in order. Never throws: failures are failed results.
  // Cancelled, it returns at once; a copy already on its thread stops there
  // between two pieces (keeping its ".part"), and one not yet begun never
  // begins. The destination stays held until the copy thread lets go.
  boost::asio::awaitable<CopyResult> copy_file_with_progress(std::string src, std::string dest,
                                                             ProgressCallback on_progress = {},
                                                             CopyOptions options = {});

 private:
  CopyPacing pacing_;
  std::shared_ptr<DestinationLocks> destination_locks_ = std::make_shared<DestinationLocks>();
  boost::asio::thread_pool copy_threads_{kCopyThreads};  // last, so that it is joined first
};

}  // namespace trovella::services

#endif
