#include "routers/queue.hpp"

#include "records/record_writer.hpp"
#include "services/queue_run.hpp"
#include "state/app_state.hpp"

#include <string>
#include <variant>
#include <vector>

namespace trovella::routers {

namespace asio = boost::asio;
using services::QueueStartRequest;

namespace {

// The run's events as the answer carries them: "data: ", the JSON on one
// line in ASCII, an empty line.
class StreamedEvents final : public services::QueueEvents {
 public:
  explicit StreamedEvents(http::ResponseStream& stream) : stream_(stream) {}

  asio::awaitable<bool> send(const services::QueueEvent& event) override {
    std::string text = std::visit(
        [](const auto& record) {
          return "data: " + records::json_text(record, records::JsonLayout::spaced_ascii) + "\n\n";
        },
        event);
    co_return co_await stream_.send(text);
  }
  bool gone() const override { return stream_.client_gone(); }
  asio::awaitable<void> until_gone() override { return stream_.closed(); }

 private:
  http::ResponseStream& stream_;
};

std::vector<std::string> destination_folders(const QueueStartRequest& request) {
  std::vector<std::string> folders;
  for (const services::CopyItem& item : request.items) folders.push_back(item.dest_dir);
  return folders;
}

}  // namespace

http::Response check_queue(http::RequestContext& context) {
  auto request = context.body<QueueStartRequest>();
  return http::json_response(http::Status::ok,
                             services::check_queue_items(request, context.app.copy_service.files()));
}

asio::awaitable<void> start_queue(http::RequestContext& context, http::ResponseStream& stream) {
  auto request = context.body<QueueStartRequest>();
  if (!co_await stream.start(http::Status::ok, "text/event-stream; charset=utf-8")) co_return;
  // No drive this run writes to is ejected until its copies have let go.
  services::RunDestinations::Registration registered =
      context.app.run_destinations.add(destination_folders(request));
  StreamedEvents events(stream);
  co_await services::run_queue(context.app.copy_service, std::move(request), context.pool, events);
  if (!stream.client_gone()) co_await stream.finish();
}

}  // namespace trovella::routers
