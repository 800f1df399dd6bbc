#include "main/routes.hpp"

#include "main/web_ui.hpp"
#include "routers/connection_tests.hpp"
#include "routers/movies.hpp"
#include "routers/plex.hpp"
#include "routers/queue.hpp"
#include "routers/settings.hpp"
#include "routers/shows.hpp"
#include "routers/storage.hpp"

namespace trovella {

using http::Verb;

std::vector<http::Route> backend_routes(bool with_ui) {
  // Handlers of type PoolHandler run on the worker pool, LoopHandler and
  // StreamHandler on the event loop.
  std::vector<http::Route> routes = {
      {{Verb::get}, "/api/settings", &settings_routes::get_settings},
      {{Verb::post}, "/api/settings", &settings_routes::save_settings},
      {{Verb::post}, "/api/settings/test/radarr", &settings_routes::test_radarr},
      {{Verb::post}, "/api/settings/test/sonarr", &settings_routes::test_sonarr},
      {{Verb::post}, "/api/settings/test/plex", &settings_routes::test_plex},
      {{Verb::get}, "/api/movies/tags", &movies_routes::get_movie_tags},
      {{Verb::get}, "/api/movies", &movies_routes::get_movies},
      {{Verb::get}, "/api/movies/multi-file", &movies_routes::get_multi_file_movies},
      {{Verb::get}, "/api/shows", &shows_routes::get_shows},
      {{Verb::get}, "/api/shows/tags", &shows_routes::get_show_tags},
      {{Verb::get}, "/api/shows/{series_id}/episodes", &shows_routes::get_episodes},
      {{Verb::get}, "/api/plex/watched", &plex_routes::get_watched},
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
