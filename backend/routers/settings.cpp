/*
 * Passes the settings record between HTTP and the config store; a save parses the whole body
 * before writing, so a refused body leaves the file alone.
 */
#include "routers/settings.hpp"

#include "state/app_state.hpp"

namespace trovella::routers {

http::Response get_settings(http::RequestContext& context) {
  return http::json_response(http::Status::ok, context.app.config_store.load_config());
}

http::Response save_settings(http::RequestContext& context) {
  auto config = context.body<config::AppConfig>();
  context.app.config_store.save_config(config);
  return http::json_response(http::Status::ok, config);
}

}  // namespace trovella::routers
