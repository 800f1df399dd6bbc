#include "routers/queue.hpp"

#include "log/log.hpp"
#include "records/record_writer.hpp"
#include "services/copy_service.hpp"
#include "services/queue_items.hpp"
#include "state/app_state.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/describe/class.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace trovella::routers {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using services::QueueStartRequest;

namespace {

struct StartEvent {
  std::string type = "start";
  std::string id;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(StartEvent, (), (type, id, label))

// "progress" while the item's file is copied; "verify" while a verified copy
// is read back from the device and compared.
struct ProgressEvent {
  std::string type;
  std::string id;
  std::int64_t percent = 0;
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (), (type, id, percent))

// "skipped" or "done".
struct ItemEvent {
  std::string type;
  std::string id;
};
BOOST_DESCRIBE_STRUCT(ItemEvent, (), (type, id))

struct ErrorEvent {
  std::string type = "error";
  std::string id;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(ErrorEvent, (), (type, id, message))

struct CompleteEvent {
  std::string type = "complete";
};
BOOST_DESCRIBE_STRUCT(CompleteEvent, (), (type))

// One event: "data: ", the JSON on one line in ASCII, an empty line.
template <class Event>
std::string event_text(const Event& event) {
  return "data: " + records::json_text(event, records::JsonLayout::spaced_ascii) + "\n\n";
}

// Items of a run under way at once at most, a copy thread each: some being
// copied while those ahead of them are flushed (and verified), their turn to
// report still to come.
constexpr std::size_t kItemsUnderWay = services::kCopyThreads;
// Small items of a run written at once at most: a device reads several files
// at once faster than one after the other, and their flushes are shared.
constexpr std::size_t kSmallItemsWritten = 4;
// Largest item beside which others are written: while a larger one is
// written, no other item begins, as a drive (a spinning one above all)
// writes one large file faster than several at once.
constexpr std::int64_t kSmallItem = 64 * 1024 * 1024;

// One item of a run, copied while the items ahead of it end: what it has to
// report waits until it is the first one under way, so that each item's
// events come together, in the order of the items.
struct ItemRun {
  std::string id;
  std::string label;
  std::string log_line;  // logged when its turn comes
  std::deque<std::string> events;  // its "start", "progress" and "verify" events not yet sent
  bool large = false;  // larger than kSmallItem
  // All its bytes are written (or there are none to write).
  bool written = false;
  std::optional<services::CopyResult> result;
  asio::cancellation_signal stop;
};

// The items of one run under way, the first one reporting; those still under
// way when the run ends, however it ends, are stopped.
struct ItemsUnderWay {
  ItemsUnderWay(const ItemsUnderWay&) = delete;
  ItemsUnderWay& operator=(const ItemsUnderWay&) = delete;
  explicit ItemsUnderWay(const asio::any_io_executor& loop)
      : moved(std::make_shared<asio::steady_timer>(loop, asio::steady_timer::time_point::max())) {}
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

// Copies one item (unless its paths are at fault) and keeps what it has to
// report in `run`.
asio::awaitable<void> copy_item(std::shared_ptr<ItemRun> run,
                                std::shared_ptr<asio::steady_timer> moved,
                                services::CopyService& copy_service, services::CopyItem item,
                                std::string src, std::string dest, services::CopyOptions options) {
  services::CopyResult result;
  if (std::string fault = services::path_fault(item); !fault.empty()) {
    result.error = std::move(fault);
  } else {
    auto on_progress = [run, moved, id = item.id](services::CopyProgress report) -> asio::awaitable<void> {
      if (report.phase == services::CopyPhase::flushing) {
        run->written = true;
      } else {
        run->events.push_back(event_text(ProgressEvent{
            .type = report.phase == services::CopyPhase::verifying ? "verify" : "progress",
            .id = id,
            .percent = progress_percent(report.done, report.total)}));
      }
      moved->cancel();
      co_return;
    };
    auto copy = copy_service.copy_file_with_progress(std::move(src), std::move(dest), on_progress,
                                                     options);
    result = co_await std::move(copy);
  }
  run->written = true;
  run->result = std::move(result);
  moved->cancel();
}

std::vector<std::string> destination_folders(const QueueStartRequest& request) {
  std::vector<std::string> folders;
  for (const services::CopyItem& item : request.items) folders.push_back(item.dest_dir);
  return folders;
}

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(copied) / static_cast<double>(total) * 100.0));
}

asio::awaitable<http::Response> check_queue(http::RequestContext& context) {
  auto request = context.body<QueueStartRequest>();
  co_return http::json_response(http::Status::ok, services::check_queue_items(request));
}

asio::awaitable<void> start_queue(http::RequestContext& context, http::ResponseStream& stream) {
  auto request = context.body<QueueStartRequest>();
  if (!co_await stream.start(http::Status::ok, "text/event-stream; charset=utf-8")) co_return;
  // No drive this run writes to is ejected until its copies have let go.
  services::RunDestinations::Registration registered =
      context.app.run_destinations.add(destination_folders(request));

  auto log = log::get("queue");
  log->info("Queue started: {} items", request.items.size());
  log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix,
             request.radarr_local_prefix);
  log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix,
             request.sonarr_local_prefix);

  // Which items are large is found on the pool: a source may lie on a drive
  // that is slow to answer, and the loop must not wait for it. A source that
  // cannot be examined counts as small: its copy fails at once.
  std::vector<bool> large = co_await asio::co_spawn(
      context.pool,
      [&request]() -> asio::awaitable<std::vector<bool>> {
        std::vector<bool> sizes;
        sizes.reserve(request.items.size());
        for (const services::CopyItem& item : request.items)
          sizes.push_back(services::file_size_at(services::source_path(item, request)).value_or(0) > kSmallItem);
        co_return sizes;
      },
      asio::use_awaitable);

  // An item begins once those ahead of it that are still being written are
  // few and small, so that the flushes of some overlap the copies of others.
  auto loop = co_await asio::this_coro::executor;
  ItemsUnderWay under_way(loop);
  std::size_t next = 0;
  auto may_begin_next = [&] {
    if (next == request.items.size() || under_way.runs.size() == kItemsUnderWay) return false;
    std::size_t written_now = 0;
    for (const auto& run : under_way.runs) {
      if (run->written) continue;
      if (run->large || ++written_now == kSmallItemsWritten) return false;
    }
    return true;
  };
  auto begin_next = [&] {
    std::size_t index = next++;
    const services::CopyItem& item = request.items[index];
    std::string dest = services::destination_path(item, request.preserve_structure);
    std::string src = services::source_path(item, request);
    auto run = std::make_shared<ItemRun>();
    run->id = item.id;
    run->label = item.label;
    run->large = large[index];
    run->log_line = fmt::format("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label,
                                item.src_path, src, dest);
    run->events.push_back(event_text(StartEvent{.id = item.id, .label = item.label}));
    under_way.runs.push_back(run);
    asio::co_spawn(
        loop,
        copy_item(run, under_way.moved, context.app.copy_service, item, std::move(src),
                  std::move(dest),
                  {.skip_existing = request.skip_existing, .verify = request.verify_copies}),
        asio::bind_cancellation_slot(run->stop.slot(), asio::detached));
  };

  while (!stream.client_gone()) {
    while (may_begin_next()) begin_next();
    if (under_way.runs.empty()) break;

    ItemRun& first = *under_way.runs.front();
    if (!first.log_line.empty()) log->info("{}", std::exchange(first.log_line, {}));
    if (!first.events.empty()) {
      std::string event = std::move(first.events.front());
      first.events.pop_front();
      if (!co_await stream.send(event)) break;
    } else if (first.result) {
      const std::string& label = first.label;
      const std::string& id = first.id;
      // Made before the item's run goes, and before it is awaited (GCC 12
      // mishandles temporaries inside co_await expressions).
      std::string end;
      if (first.result->skipped) {
        log->info("[{}] SKIPPED (file exists at dest)", label);
        end = event_text(ItemEvent{.type = "skipped", .id = id});
      } else if (first.result->success) {
        log->info("[{}] DONE", label);
        end = event_text(ItemEvent{.type = "done", .id = id});
      } else {
        log->error("[{}] ERROR: {}", label, first.result->error);
        end = event_text(ErrorEvent{.id = id, .message = first.result->error});
      }
      under_way.runs.pop_front();
      if (!co_await stream.send(end)) break;
    } else {
      auto moved = under_way.moved->async_wait(asio::as_tuple(asio::use_awaitable));
      auto closed = stream.closed();
      co_await (std::move(moved) || std::move(closed));
    }
  }
  // A client that goes away ends the run at once; a copy already on its
  // thread stops there, keeping its partial file, unreported.
  if (stream.client_gone()) {
    co_await under_way.stop_and_wait();
    co_return;
  }
  std::string complete = event_text(CompleteEvent{});
  if (co_await stream.send(complete)) co_await stream.finish();
}

}  // namespace trovella::routers
