/*
 * Serves the UI's saved queue from a single JSON file; both handlers derive its path from the
 * request's config store and leave reading, checking and writing to the service functions.
 */
#include "routers/saved_queue.hpp"

#include "services/saved_queue.hpp"
#include "state/app_state.hpp"

namespace trovella::routers {

namespace {

std::filesystem::path queue_file(const http::RequestContext& context) {
  return context.app.config_store.config_path().parent_path() / "queue.json";
}

}  // namespace

http::Response get_saved_queue(http::RequestContext& context) {
  return http::json_response(http::Status::ok, services::load_saved_queue(queue_file(context)));
}

http::Response save_queue(http::RequestContext& context) {
  // The body is read before the store call starts, so a refused body never touches the file.
  services::store_saved_queue(queue_file(context), services::read_saved_queue(context.body_json()));
  http::Response saved{http::Status::no_content, 11};
  saved.prepare_payload();
  return saved;
}

}  // namespace trovella::routers
