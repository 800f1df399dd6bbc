/*
 * Builds the table that ties each verb and path of the HTTP interface to the function that answers
 * it. The API routes are present in every table, and the two web UI routes are appended on
 * request. As routes are tried in order, the position of an entry matters wherever two patterns
 * can match the same path.
 */
#include "main/routes.hpp"

#include "routers/connection_tests.hpp"
#include "routers/movies.hpp"
#include "routers/plex.hpp"
#include "routers/queue.hpp"
#include "routers/saved_queue.hpp"
#include "routers/settings.hpp"
#include "routers/shows.hpp"
#include "routers/storage.hpp"
#include "routers/storage_drives.hpp"
#include "routers/web_ui.hpp"

namespace trovella::main {

using http::Verb;

// No two API entries share both verb and path, so their order among themselves is free at present.
// A pattern such as "/api/shows/{series_id}" would change that and belong after "/api/shows/tags".
std::vector<http::Route> backend_routes(bool with_ui) {
  // Handlers of type PoolHandler run on the worker pool, LoopHandler and
  // StreamHandler on the event loop.
  std::vector<http::Route> routes = {
      {{Verb::get}, "/api/settings", &routers::get_settings},
      {{Verb::post}, "/api/settings", &routers::save_settings},
      {{Verb::post}, "/api/settings/test/radarr", &routers::test_radarr},
      {{Verb::post}, "/api/settings/test/sonarr", &routers::test_sonarr},
      {{Verb::post}, "/api/settings/test/plex", &routers::test_plex},
      {{Verb::get}, "/api/movies/tags", &routers::get_movie_tags},
      {{Verb::get}, "/api/movies", &routers::get_movies},
      {{Verb::get}, "/api/movies/multi-file", &routers::get_multi_file_movies},
      {{Verb::get}, "/api/shows", &routers::get_shows},
      {{Verb::get}, "/api/shows/tags", &routers::get_show_tags},
      {{Verb::get}, "/api/shows/{series_id}/episodes", &routers::get_episodes},
      {{Verb::get}, "/api/plex/watched", &routers::get_watched},
      {{Verb::get}, "/api/storage/disk", &routers::get_disk_info},
      {{Verb::get}, "/api/storage/library", &routers::get_library},
      {{Verb::get}, "/api/storage/scan", &routers::scan_directory},
      {{Verb::get}, "/api/storage/volumes", &routers::list_volumes},
      {{Verb::post}, "/api/storage/eject", &routers::eject_volume},
      {{Verb::post}, "/api/queue/check", &routers::check_queue},
      {{Verb::post}, "/api/queue/start", &routers::start_queue},
      {{Verb::get}, "/api/queue/saved", &routers::get_saved_queue},
      {{Verb::put}, "/api/queue/saved", &routers::save_queue},
      {{Verb::get}, "/api/health", &routers::health},
  };
  // These must stay behind the API routes, because the page pattern can match any path and would
  // otherwise answer GET requests meant for the API.
  if (with_ui) {
    routes.push_back({{Verb::get, Verb::head}, "/assets/{file_path:path}", &routers::get_asset});
    // Comes last, after the assets, so that a GET for "/assets/app.js" reaches get_asset and not
    // the page.
    routes.push_back({{Verb::get}, "/{full_path:path}", &routers::get_page});
  }
  return routes;
}

}  // namespace trovella::main
