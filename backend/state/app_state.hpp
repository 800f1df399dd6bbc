// What the routes share for the whole run of the backend.
#ifndef TROVELLA_STATE_APP_STATE_HPP
#define TROVELLA_STATE_APP_STATE_HPP

#include "config/config_store.hpp"
#include "services/copy_service.hpp"
#include "services/queue_check.hpp"
#include "services/radarr.hpp"
#include "services/run_destinations.hpp"
#include "services/sonarr.hpp"
#include "state/embedded_ui.hpp"
#include "state/shared_fetch.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace trovella::state {

// A list route's answer as the cache keeps it: its JSON text, written once
// per fetch and sent as it is to every request for the list.
struct CachedList {
  std::shared_ptr<const std::string> answer;
};

// The movie list's answer, and the TMDB ids of its movies by IMDb id
// ("tt0133093", for those that carry both): Plex knows some watched movies
// by their IMDb id only.
struct CachedMovies : CachedList {
  std::shared_ptr<const services::TmdbIdsByImdbId> tmdb_ids_by_imdb_id;
};

struct AppState {
  config::ConfigStore& config_store;
  // The web UI's built files; empty when the backend carries no UI.
  std::span<const EmbeddedFile> ui_files;
  services::CopyService& copy_service;
  // The movie and series lists of the last fetch that succeeded; nothing
  // before the first. Touched only from the event loop, so there is no lock.
  std::optional<CachedMovies> movie_cache;
  std::optional<CachedList> series_cache;
  // Radarr's movie list as it is being fetched, for everyone who needs it
  // meanwhile: the list route and the watched route, which both ask for it
  // at the first start. Fetches with other settings are not shared.
  SharedFetch<CachedMovies, config::RadarrConfig> movie_fetch;
  // The destination folders of the queue runs under way.
  services::RunDestinations run_destinations;
  // What Radarr listed lately as movies' subtitle files, for the queue
  // checks; touched only from the event loop.
  services::RadarrSubtitleCache radarr_subtitles;
};

}  // namespace trovella::state

#endif
