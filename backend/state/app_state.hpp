// What the routes share for the whole run of the backend.
#ifndef TROVELLA_STATE_APP_STATE_HPP
#define TROVELLA_STATE_APP_STATE_HPP

#include "config/config_store.hpp"
#include "services/copy_service.hpp"
#include "services/radarr.hpp"
#include "services/sonarr.hpp"
#include "state/embedded_ui.hpp"

#include <optional>
#include <span>
#include <vector>

namespace trovella::state {

struct AppState {
  config::ConfigStore& config_store;
  // The web UI's built files; empty when the backend carries no UI.
  std::span<const EmbeddedFile> ui_files;
  services::CopyService& copy_service;
  // The movie and series lists of the last fetch that succeeded; nothing
  // before the first. Touched only from the event loop, so there is no lock.
  std::optional<services::RadarrMovies> movie_cache;
  std::optional<std::vector<services::SonarrSeries>> series_cache;
};

}  // namespace trovella::state

#endif
