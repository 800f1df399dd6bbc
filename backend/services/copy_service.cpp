#include "services/copy_service.hpp"

#include "platform/file_copy.hpp"
#include "platform/files.hpp"
#include "platform/utf8_paths.hpp"
#include "services/content_hash.hpp"
#include "services/failure_text.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <utility>

namespace trovella::services {

namespace asio = boost::asio;

namespace {

// Most bytes copied between two looks at whether the copy is to stop.
constexpr std::int64_t kStep = 1024 * 1024;
// The last bytes of a partial copy compared with the source's before it is
// taken over: as much as may have been written but not yet on the device
// when the copy was cut short.
constexpr std::int64_t kResumeCheck = 16 * 1024 * 1024;

CopyResult failed(std::string error) { return {.success = false, .error = std::move(error)}; }

// Reports at the chances it is given: the first always, later ones once the
// interval has passed since the last.
class Reporter {
 public:
  Reporter(const ProgressReport& report, std::chrono::steady_clock::duration interval)
      : report_(report), interval_(interval) {}

  void chance(const CopyProgress& progress) {
    auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < interval_) return;
    report_(progress);
    last_ = now;
  }
  void always(const CopyProgress& progress) {
    report_(progress);
    last_ = std::chrono::steady_clock::now();
  }

 private:
  const ProgressReport& report_;
  std::chrono::steady_clock::duration interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

void stop_if_requested(const StopRequested& stop_requested) {
  if (stop_requested && stop_requested()) throw CopyStopped();
}

// Where the partial copy that the writer took over ends, when its last bytes
// still match the source's at the same place; otherwise it is started over.
std::int64_t resume_point(const platform::FileReader& source, platform::PartFileWriter& target) {
  const std::int64_t size = target.size();
  for (std::int64_t at = std::max<std::int64_t>(0, size - kResumeCheck); at < size; at += kStep) {
    std::int64_t length = std::min(kStep, size - at);
    if (target.read_at(at, length) != source.read_at(at, length)) {
      target.start_over();
      return 0;
    }
  }
  return size;
}

// What a verified copy compares: the hash of the source's bytes as they are
// read, and of the copy's as they are read back from the device, partly
// while it is written and the rest after its flush.
class Verification {
 public:
  explicit Verification(const StopRequested& stop_requested)
      : stop_requested_(stop_requested) {}

  platform::BytesSeen source_side() {
    return [this](std::string_view bytes) { source_.add(bytes); };
  }

  // Reads back what the device already holds of the copy under way.
  void read_back_some(platform::PartFileWriter& target) { target.read_back(copy_side({})); }

  // Reads back the rest of the flushed copy and compares; a mismatch
  // discards it.
  void finish(platform::PartFileWriter& target, std::int64_t total, Reporter& reporter) {
    reporter.always({CopyPhase::verifying, read_back_, total});
    target.read_back(copy_side([&] { reporter.chance({CopyPhase::verifying, read_back_, total}); }));
    if (read_back_ != total || copy_.digest() != source_.digest()) {
      target.discard();
      throw std::runtime_error("verification failed");
    }
  }

 private:
  platform::BytesSeen copy_side(std::function<void()> then) {
    return [this, then = std::move(then)](std::string_view bytes) {
      stop_if_requested(stop_requested_);
      copy_.add(bytes);
      read_back_ += static_cast<std::int64_t>(bytes.size());
      if (then) then();
    };
  }

  const StopRequested& stop_requested_;
  ContentHash source_;
  ContentHash copy_;
  std::int64_t read_back_ = 0;
};

// What the waiting operation and the copy thread share. Its members but
// `abandoned` are touched on the event loop only; the copy thread hands over
// by posting.
struct CopyJob {
  explicit CopyJob(const asio::any_io_executor& loop)
      : wake(loop, asio::steady_timer::time_point::max()) {}

  std::deque<CopyProgress> reports;
  std::optional<CopyResult> result;
  asio::steady_timer wake;  // cancelled when a report or the result arrives
  DestinationLocks::Guard destination;
  std::atomic<bool> abandoned = false;  // no one awaits the copy any more
};

void run_on_copy_thread(std::shared_ptr<CopyJob> job, const asio::any_io_executor& loop,
                        const CopyTask& task, const CopyPacing& pacing) {
  CopyResult result{.success = true};
  try {
    if (job->abandoned) throw std::runtime_error("The copy was abandoned before it began");
    auto hand_over = [&](const CopyProgress& progress) {
      asio::post(loop, [job, progress] {
        job->reports.push_back(progress);
        job->wake.cancel();
      });
    };
    copy_file_blocking(task, hand_over, [&] { return job->abandoned.load(); }, pacing);
  } catch (...) {
    result = failed(failure_text(std::current_exception()));
  }
  // The job goes with the post, so that it ends its life on the loop.
  asio::post(loop, [job = std::move(job), result = std::move(result)]() mutable {
    job->result = std::move(result);
    job->destination.release();
    job->wake.cancel();
  });
}

}  // namespace

void copy_file_blocking(const CopyTask& task, const ProgressReport& report,
                        const StopRequested& stop_requested, const CopyPacing& pacing) {
  const std::int64_t total = task.total;
  platform::FileReader source(platform::path_from_utf8(task.src));
  // A plain file is held to the size announced for it (one byte past it is
  // enough to tell that it grew), and only such a file is recorded with a
  // partial copy, to be taken over later.
  const bool sized = source.is_regular();
  std::optional<platform::FileIdentity> identity;
  if (sized && source.identity().size == total) identity = source.identity();
  platform::PartFileWriter target(platform::path_from_utf8(task.dest), identity);

  std::int64_t copied = identity ? resume_point(source, target) : 0;
  std::optional<Verification> verification;
  platform::BytesSeen hash_source;
  if (task.verify) hash_source = verification.emplace(stop_requested).source_side();
  source.start_at(copied, hash_source);

  Reporter reporter(report, pacing.progress_interval);
  if (copied > 0) reporter.always({CopyPhase::copying, copied, total});
  std::int64_t chunk_left = pacing.chunk_size;
  for (;;) {
    stop_if_requested(stop_requested);
    std::int64_t limit = std::min(kStep, chunk_left);
    if (sized) limit = std::min(limit, total + 1 - copied);
    std::int64_t n = target.append_from(source, limit, hash_source);
    copied += n;
    chunk_left -= n;
    if (verification) verification->read_back_some(target);
    if (sized && copied > total) break;
    if (n == 0) {
      // The end of the source ends its last chunk.
      if (chunk_left < pacing.chunk_size) reporter.chance({CopyPhase::copying, copied, total});
      break;
    }
    // A pipe's short read ends its chunk too: what came is reported before
    // the copy waits for more.
    if (chunk_left == 0 || (!sized && n < limit)) {
      reporter.chance({CopyPhase::copying, copied, total});
      chunk_left = pacing.chunk_size;
    }
  }
  if (sized && copied != total) {
    target.discard();
    throw std::runtime_error(fmt::format(
        "source changed while it was copied: expected {} bytes, read {}", total, copied));
  }
  if (sized && source.current_identity() != source.identity()) {
    target.discard();
    throw std::runtime_error("source changed while it was copied: it was modified during the copy");
  }
  report({CopyPhase::flushing, total, total});
  target.flush();
  if (verification) verification->finish(target, total, reporter);
  target.put_in_place();
  report({task.verify ? CopyPhase::verifying : CopyPhase::copying, total, total});
}

CopyService::CopyService(CopyPacing pacing) : pacing_(pacing) {}

CopyService::~CopyService() = default;

asio::awaitable<CopyResult> CopyService::copy_file_with_progress(std::string src, std::string dest,
                                                                 ProgressCallback on_progress,
                                                                 CopyOptions options) {
  if (src.find('\0') != std::string::npos || dest.find('\0') != std::string::npos)
    co_return failed("Cannot copy: embedded null byte in a path");
  std::error_code ec;
  const std::filesystem::path src_path = platform::path_from_utf8(src);
  const std::filesystem::path dest_path = platform::path_from_utf8(dest);
  if (!std::filesystem::exists(src_path, ec)) co_return failed("Source file not found: " + src);

  std::shared_ptr<CopyJob> job;
  std::exception_ptr failure;
  try {
    DestinationLocks::Guard destination = co_await destination_locks_->acquire(dest);
    std::int64_t total = platform::file_size(src_path);
    if (options.skip_existing && std::filesystem::exists(dest_path, ec) &&
        platform::file_size(dest_path) == total)
      co_return CopyResult{.success = true, .skipped = true};
    if (auto folder = dest_path.parent_path(); !folder.empty())
      std::filesystem::create_directories(folder);

    auto loop = co_await asio::this_coro::executor;
    job = std::make_shared<CopyJob>(loop);
    job->destination = std::move(destination);
    CopyTask task{.src = src, .dest = dest, .total = total, .verify = options.verify};
    asio::post(copy_threads_, [job, loop, task = std::move(task), pacing = pacing_]() mutable {
      run_on_copy_thread(std::move(job), loop, task, pacing);
    });

    for (;;) {
      while (!job->reports.empty()) {
        CopyProgress progress = job->reports.front();
        job->reports.pop_front();
        if (on_progress) co_await on_progress(progress);
      }
      if (job->result) co_return *job->result;
      co_await job->wake.async_wait(asio::as_tuple(asio::use_awaitable));
      auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none) break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Cancelled, or `on_progress` failed: a copy still waiting for a thread
  // never begins; one already on its thread stops between two pieces.
  if (job) job->abandoned = true;
  co_return failed(failure ? failure_text(failure) : "The copy is no longer awaited");
}

}  // namespace trovella::services
