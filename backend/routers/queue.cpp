#include "routers/queue.hpp"

#include "records/record_writer.hpp"
#include "services/queue_check.hpp"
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

// The Radarr to ask for subtitle files: none when the request wants none.
config::RadarrConfig radarr_of(http::RequestContext& context, const QueueStartRequest& request) {
  if (!request.copy_subtitles) return {};
  return context.app.config_store.load_config().radarr;
}

std::vector<std::string> destination_folders(const QueueStartRequest& request) {
  std::vector<std::string> folders;
  for (const services::CopyItem& item : request.items) folders.push_back(item.dest_dir);
  return folders;
}

}  // namespace

asio::awaitable<http::Response> check_queue(http::RequestContext& context) {
  auto request = context.body<QueueStartRequest>();
  config::RadarrConfig radarr = radarr_of(context, request);
  services::QueueCheckResponse response = co_await services::check_queue(
      request, context.app.copy_service.files(), radarr, context.app.radarr_subtitles, context.pool);
  co_return http::json_response(http::Status::ok, response);
}

asio::awaitable<void> start_queue(http::RequestContext& context, http::ResponseStream& stream) {
  auto request = context.body<QueueStartRequest>();
  config::RadarrConfig radarr = radarr_of(context, request);
  if (!co_await stream.start(http::Status::ok, "text/event-stream; charset=utf-8")) co_return;
  // No drive this run writes to is ejected until its copies have let go.
  services::RunDestinations::Registration registered =
      context.app.run_destinations.add(destination_folders(request));
  StreamedEvents events(stream);
  co_await services::run_queue(context.app.copy_service, std::move(request), radarr, context.pool, events);
  if (!stream.client_gone()) co_await stream.finish();
}

}  // namespace trovella::routers
