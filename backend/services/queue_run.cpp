#include "services/queue_run.hpp"

#include "log/log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trovella::services {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

// One file of an item: where it is read and where it is written.
struct ItemFile {
  std::string src;
  std::string dest;
};

// One item of a run, copied while the items ahead of it end: what it has to
// tell waits until it is the first one under way, so that each item's events
// come together, in the order of the items.
struct ItemRun {
  std::string id;
  std::string label;
  std::string log_line;  // logged when its turn comes
  std::string fault;     // why it cannot be copied at all, if it cannot
  std::vector<ItemFile> files;
  std::deque<QueueEvent> events;  // its "start", "progress" and "verify" events not yet sent
  bool large = false;             // larger than `small_item`
  // All its bytes are written (or there are none to write).
  bool written = false;
  std::optional<CopyResult> result;
  asio::cancellation_signal stop;
};

// The items of one run under way, the first one reporting; those still under
// way when the run ends, however it ends, are stopped.
struct ItemsUnderWay {
  explicit ItemsUnderWay(const asio::any_io_executor& loop)
      : moved(std::make_shared<asio::steady_timer>(loop, asio::steady_timer::time_point::max())) {}
  ItemsUnderWay(const ItemsUnderWay&) = delete;
  ItemsUnderWay& operator=(const ItemsUnderWay&) = delete;
  ~ItemsUnderWay() { stop(); }

  void stop() {
    for (const auto& run : runs) run->stop.emit(asio::cancellation_type::terminal);
  }

  // Stops them and waits until each has let go of its copy: a copy on its
  // thread then stops at its next piece.
  asio::awaitable<void> stop_and_wait() {
    stop();
    while (std::any_of(runs.begin(), runs.end(), [](const auto& run) { return !run->result; }))
      co_await moved->async_wait(asio::as_tuple(asio::use_awaitable));
  }

  std::deque<std::shared_ptr<ItemRun>> runs;
  // Cancelled whenever one of them moves on.
  std::shared_ptr<asio::steady_timer> moved;
};

// Copies the files of one item in turn (unless its paths are at fault),
// keeping what it has to tell in `run`. The first failure ends the item;
// it is skipped when every file was.
asio::awaitable<void> copy_item(std::shared_ptr<ItemRun> run, std::shared_ptr<asio::steady_timer> moved,
                                CopyService& copies, CopyOptions options) {
  CopyResult result{.success = true, .skipped = true};
  if (!run->fault.empty()) result = {.success = false, .error = run->fault};
  for (std::size_t i = 0; i < run->files.size() && result.success; ++i) {
    const bool last = i + 1 == run->files.size();
    auto on_progress = [run, moved, last](CopyProgress report) -> asio::awaitable<void> {
      if (report.phase == CopyPhase::flushing) {
        run->written = last;
      } else {
        run->events.push_back(ProgressEvent{.type = report.phase == CopyPhase::verifying ? "verify" : "progress",
                                            .id = run->id,
                                            .percent = progress_percent(report.done, report.total)});
      }
      moved->cancel();
      co_return;
    };
    ItemFile& file = run->files[i];
    CopyResult copied = co_await copies.copy_file_with_progress(file.src, file.dest, on_progress, options);
    if (!copied.success || !copied.skipped) result = std::move(copied);
  }
  run->written = true;
  run->result = std::move(result);
  moved->cancel();
}

// The event that ends an item, logged as it goes.
QueueEvent end_of(const ItemRun& run, spdlog::logger& log) {
  if (run.result->skipped) {
    log.info("[{}] SKIPPED (file exists at dest)", run.label);
    return ItemEvent{.type = "skipped", .id = run.id};
  }
  if (run.result->success) {
    log.info("[{}] DONE", run.label);
    return ItemEvent{.type = "done", .id = run.id};
  }
  log.error("[{}] ERROR: {}", run.label, run.result->error);
  return ErrorEvent{.id = run.id, .message = run.result->error};
}

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(copied) / static_cast<double>(total) * 100.0));
}

asio::awaitable<void> run_queue(CopyService& copies, QueueStartRequest request, asio::any_io_executor pool,
                                QueueEvents& events) {
  auto log = log::get("queue");
  log->info("Queue started: {} items", request.items.size());
  log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix, request.radarr_local_prefix);
  log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix, request.sonarr_local_prefix);
  const CopyTuning& tuning = copies.tuning();

  // Which items are large is found on the pool: a source may lie on a drive
  // that is slow to answer, and the loop must not wait for it. A source that
  // cannot be examined counts as small: its copy fails at once.
  std::vector<bool> large = co_await asio::co_spawn(
      pool,
      [&]() -> asio::awaitable<std::vector<bool>> {
        std::vector<bool> sizes;
        sizes.reserve(request.items.size());
        for (const CopyItem& item : request.items) {
          std::optional<platform::FileStatus> source = status_at(copies.files(), source_path(item, request));
          sizes.push_back(source && source->size > tuning.small_item);
        }
        co_return sizes;
      },
      asio::use_awaitable);

  // An item begins once those ahead of it that are still being written are
  // few and small, so that the flushes of some overlap the copies of others.
  auto loop = co_await asio::this_coro::executor;
  ItemsUnderWay under_way(loop);
  const CopyOptions options{.skip_existing = request.skip_existing, .verify = request.verify_copies};
  std::size_t next = 0;
  auto may_begin_next = [&] {
    if (next == request.items.size() || under_way.runs.size() == tuning.items_under_way) return false;
    std::size_t written_now = 0;
    for (const auto& run : under_way.runs) {
      if (run->written) continue;
      if (run->large || ++written_now == tuning.small_items_written) return false;
    }
    return true;
  };
  auto begin_next = [&] {
    const std::size_t index = next++;
    const CopyItem& item = request.items[index];
    auto run = std::make_shared<ItemRun>();
    run->id = item.id;
    run->label = item.label;
    run->large = large[index];
    std::string dest = destination_path(item, request.preserve_structure);
    std::string src = source_path(item, request);
    run->log_line = fmt::format("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, src, dest);
    run->fault = path_fault(item, request.preserve_structure);
    if (run->fault.empty()) run->files.push_back({std::move(src), std::move(dest)});
    run->events.push_back(StartEvent{.id = item.id, .label = item.label});
    under_way.runs.push_back(run);
    asio::co_spawn(loop, copy_item(run, under_way.moved, copies, options),
                   asio::bind_cancellation_slot(run->stop.slot(), asio::detached));
  };

  while (!events.gone()) {
    while (may_begin_next()) begin_next();
    if (under_way.runs.empty()) break;

    ItemRun& first = *under_way.runs.front();
    if (!first.log_line.empty()) log->info("{}", std::exchange(first.log_line, {}));
    if (!first.events.empty()) {
      QueueEvent event = std::move(first.events.front());
      first.events.pop_front();
      if (!co_await events.send(event)) break;
    } else if (first.result) {
      // Made before the item's run goes, and before it is awaited (GCC 12
      // mishandles temporaries inside co_await expressions).
      QueueEvent end = end_of(first, *log);
      under_way.runs.pop_front();
      if (!co_await events.send(end)) break;
    } else {
      auto moved = under_way.moved->async_wait(asio::as_tuple(asio::use_awaitable));
      auto gone = events.until_gone();
      co_await (std::move(moved) || std::move(gone));
    }
  }
  // A client that goes away ends the run at once; a copy already on its
  // thread stops there, keeping its partial file, unreported.
  if (events.gone()) {
    co_await under_way.stop_and_wait();
    co_return;
  }
  QueueEvent complete = CompleteEvent{};
  co_await events.send(complete);
}

}  // namespace trovella::services
