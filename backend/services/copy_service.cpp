#include "services/copy_service.hpp"

#include "platform/utf8_paths.hpp"
#include "services/failure_text.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <utility>

namespace trovella::services {

namespace asio = boost::asio;

namespace {

CopyResult failed(std::string error) { return {.success = false, .error = std::move(error)}; }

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

// Everything a copy does with files, on its copy thread: the source looked
// at, the skip test, the destination's folders, the copy itself.
CopyResult copy_on_copy_thread(const std::shared_ptr<CopyJob>& job, const asio::any_io_executor& loop,
                               const std::string& src, const std::string& dest, CopyOptions options,
                               const CopyEnvironment& environment) {
  if (job->abandoned) throw std::runtime_error("The copy was abandoned before it began");
  const std::filesystem::path src_path = platform::path_from_utf8(src);
  const std::filesystem::path dest_path = platform::path_from_utf8(dest);
  std::optional<platform::FileStatus> source = environment.files.status(src_path);
  if (!source) return failed("Source file not found: " + src);
  if (options.skip_existing) {
    std::optional<platform::FileStatus> existing = environment.files.status(dest_path);
    if (existing && existing->size == source->size) return {.success = true, .skipped = true};
  }
  if (auto folder = dest_path.parent_path(); !folder.empty()) environment.files.create_folders(folder);
  auto hand_over = [&](const CopyProgress& progress) {
    asio::post(loop, [job, progress] {
      job->reports.push_back(progress);
      job->wake.cancel();
    });
  };
  copy_file_blocking({.src = src, .dest = dest, .total = source->size, .verify = options.verify}, hand_over,
                     [&] { return job->abandoned.load(); }, environment);
  return {.success = true};
}

}  // namespace

CopyService::CopyService(CopyTuning tuning, platform::FileSystem& files)
    : tuning_(std::move(tuning)), files_(files) {}

CopyService::~CopyService() = default;

asio::awaitable<CopyResult> CopyService::copy_file_with_progress(std::string src, std::string dest,
                                                                 ProgressCallback on_progress,
                                                                 CopyOptions options) {
  if (src.find('\0') != std::string::npos || dest.find('\0') != std::string::npos)
    co_return failed("Cannot copy: embedded null byte in a path");

  std::shared_ptr<CopyJob> job;
  std::exception_ptr failure;
  try {
    DestinationLocks::Guard destination = co_await destination_locks_->acquire(dest);
    auto loop = co_await asio::this_coro::executor;
    job = std::make_shared<CopyJob>(loop);
    job->destination = std::move(destination);
    asio::post(copy_threads_, [job, loop, src = std::move(src), dest = std::move(dest), options,
                               &environment = environment_]() mutable {
      CopyResult result;
      try {
        result = copy_on_copy_thread(job, loop, src, dest, options, environment);
      } catch (...) {
        result = failed(failure_text(std::current_exception()));
      }
      // The job goes with the post, so that it ends its life on the loop.
      asio::post(loop, [job = std::move(job), result = std::move(result)]() mutable {
        job->result = std::move(result);
        job->destination.release();
        job->wake.cancel();
      });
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
