#include "routers/queue.hpp"

#include "log/log.hpp"
#include "records/record_writer.hpp"
#include "services/copy_service.hpp"
#include "services/queue_items.hpp"
#include "state/app_state.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/describe/class.hpp>

#include <cmath>
#include <cstdint>
#include <string>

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

  auto log = log::get("queue");
  log->info("Queue started: {} items", request.items.size());
  log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix,
             request.radarr_local_prefix);
  log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix,
             request.sonarr_local_prefix);

  for (const services::CopyItem& item : request.items) {
    if (stream.client_gone()) co_return;
    std::string dest = services::destination_path(item, request.preserve_structure);
    std::string src = services::source_path(item, request);
    log->info("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, src, dest);
    // Events are made before they are awaited: GCC 12 mishandles temporaries
    // inside co_await expressions.
    std::string start = event_text(StartEvent{.id = item.id, .label = item.label});
    if (!co_await stream.send(start)) co_return;

    services::CopyResult result;
    if (std::string fault = services::path_fault(item); !fault.empty()) {
      result.error = std::move(fault);
    } else {
      auto on_progress = [&stream, &item](services::CopyProgress report) -> asio::awaitable<void> {
        std::string progress = event_text(ProgressEvent{
            .type = report.phase == services::CopyPhase::verifying ? "verify" : "progress",
            .id = item.id,
            .percent = progress_percent(report.done, report.total)});
        co_await stream.send(progress);
      };
      // A client that goes away ends the run at once; a copy already on its
      // thread stops there, keeping its partial file, unreported.
      auto copy = context.app.copy_service.copy_file_with_progress(
          src, dest, on_progress,
          {.skip_existing = request.skip_existing, .verify = request.verify_copies});
      auto client_gone = stream.closed();
      auto outcome = co_await (std::move(copy) || std::move(client_gone));
      if (outcome.index() == 1 || stream.client_gone()) co_return;
      result = std::move(std::get<0>(outcome));
    }

    std::string end;
    if (result.skipped) {
      log->info("[{}] SKIPPED (file exists at dest)", item.label);
      end = event_text(ItemEvent{.type = "skipped", .id = item.id});
    } else if (result.success) {
      log->info("[{}] DONE", item.label);
      end = event_text(ItemEvent{.type = "done", .id = item.id});
    } else {
      log->error("[{}] ERROR: {}", item.label, result.error);
      end = event_text(ErrorEvent{.id = item.id, .message = result.error});
    }
    if (!co_await stream.send(end)) co_return;
  }
  std::string complete = event_text(CompleteEvent{});
  if (co_await stream.send(complete)) co_await stream.finish();
}

}  // namespace trovella::routers
