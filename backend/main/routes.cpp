#include "main/routes.hpp"

#include "main/web_ui.hpp"
#include "routers/queue.hpp"
#include "routers/settings.hpp"
#include "routers/storage.hpp"

namespace trovella {

using http::Verb;

std::vector<http::Route> backend_routes(bool with_ui) {
  // Handlers of type PoolHandler run on the worker pool, LoopHandler and
  // StreamHandler on the event loop.
  std::vector<http::Route> routes = {
      {{Verb::get}, "/api/settings", &settings_routes::get_settings},
      {{Verb::post}, "/api/settings", &settings_routes::save_settings},
      {{Verb::get}, "/api/storage/disk", &storage_routes::get_disk_info},
      {{Verb::get}, "/api/storage/library", &storage_routes::get_library},
      {{Verb::get}, "/api/storage/scan", &storage_routes::scan_directory},
      {{Verb::post}, "/api/queue/check", &queue_routes::check_queue},
      {{Verb::post}, "/api/queue/start", &queue_routes::start_queue},
      {{Verb::get}, "/api/health", &web_ui::health},
  };
  if (with_ui) {
    routes.push_back({{Verb::get, Verb::head}, "/assets/{file_path:path}", &web_ui::get_asset});
    routes.push_back({{Verb::get}, "/{full_path:path}", &web_ui::get_page});
  }
  return routes;
}

}  // namespace trovella
