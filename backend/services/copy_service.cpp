#include "services/copy_service.hpp"

#include "platform/file_copy.hpp"
#include "platform/files.hpp"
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
#include <stdexcept>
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

  std::deque<std::pair<std::int64_t, std::int64_t>> reports;
  std::optional<CopyResult> result;
  asio::steady_timer wake;  // cancelled when a report or the result arrives
  DestinationLocks::Guard destination;
  std::atomic<bool> abandoned = false;  // no one awaits the copy any more
};

void run_on_copy_thread(std::shared_ptr<CopyJob> job, const asio::any_io_executor& loop,
                        const std::string& src, const std::string& dest, std::int64_t total,
                        const CopyPacing& pacing) {
  CopyResult result{.success = true};
  try {
    if (job->abandoned) throw std::runtime_error("The copy was abandoned before it began");
    auto hand_over = [&](std::int64_t copied, std::int64_t of) {
      asio::post(loop, [job, copied, of] {
        job->reports.emplace_back(copied, of);
        job->wake.cancel();
      });
    };
    copy_file_blocking(src, dest, total, hand_over, pacing);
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

void copy_file_blocking(const std::string& src, const std::string& dest, std::int64_t total,
                        const ProgressReport& progress_cb, const CopyPacing& pacing) {
  platform::FileReader source(src);
  platform::PartFileWriter target(dest);
  // A plain file is held to the size announced for it; one byte past it is
  // enough to tell that it grew.
  const bool sized = source.is_regular();
  std::int64_t copied = 0;
  std::optional<std::chrono::steady_clock::time_point> last_report;
  for (;;) {
    std::int64_t limit = sized ? std::min(pacing.chunk_size, total + 1 - copied) : pacing.chunk_size;
    std::int64_t n = target.append_from(source, limit);
    if (n == 0) break;
    copied += n;
    if (sized && copied > total) break;
    auto now = std::chrono::steady_clock::now();
    if (!last_report || now - *last_report >= pacing.progress_interval) {
      progress_cb(copied, total);
      last_report = now;
    }
  }
  if (sized && copied != total)
    throw std::runtime_error(fmt::format(
        "source changed while it was copied: expected {} bytes, read {}", total, copied));
  if (sized && source.current_identity() != source.identity())
    throw std::runtime_error("source changed while it was copied: it was modified during the copy");
  target.commit();
  progress_cb(total, total);
}

CopyService::CopyService(CopyPacing pacing) : pacing_(pacing) {}

CopyService::~CopyService() = default;

asio::awaitable<CopyResult> CopyService::copy_file_with_progress(std::string src, std::string dest,
                                                                 ProgressCallback on_progress,
                                                                 bool skip_existing) {
  if (src.find('\0') != std::string::npos || dest.find('\0') != std::string::npos)
    co_return failed("Cannot copy: embedded null byte in a path");
  std::error_code ec;
  if (!std::filesystem::exists(src, ec)) co_return failed("Source file not found: " + src);

  std::shared_ptr<CopyJob> job;
  std::exception_ptr failure;
  try {
    DestinationLocks::Guard destination = co_await destination_locks_->acquire(dest);
    std::int64_t total = platform::file_size(src);
    if (skip_existing && std::filesystem::exists(dest, ec) && platform::file_size(dest) == total)
      co_return CopyResult{.success = true, .skipped = true};
    if (auto folder = std::filesystem::path(dest).parent_path(); !folder.empty())
      std::filesystem::create_directories(folder);

    auto loop = co_await asio::this_coro::executor;
    job = std::make_shared<CopyJob>(loop);
    job->destination = std::move(destination);
    asio::post(copy_threads_, [job, loop, src, dest, total, pacing = pacing_]() mutable {
      run_on_copy_thread(std::move(job), loop, src, dest, total, pacing);
    });

    for (;;) {
      while (!job->reports.empty()) {
        auto [copied, of] = job->reports.front();
        job->reports.pop_front();
        if (on_progress) co_await on_progress(copied, of);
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
  // never begins; one already on its thread runs to its end.
  if (job) job->abandoned = true;
  co_return failed(failure ? failure_text(failure) : "The copy is no longer awaited");
}

}  // namespace trovella::services
