/*
 * Points the backend's Plex, Sonarr and Radarr settings at the sample servers and stores them
 * directly in its config store, without an HTTP request.
 */
#include "testing/sample_backend.hpp"

#include "testing/http_test_client.hpp"

namespace trovella::testing {

config::AppConfig settings_for(sample::SampleServers& servers) {
  const auto& options = servers.options();
  config::AppConfig settings;
  settings.plex = {"127.0.0.1", servers.plex().port(), options.plex_token};
  settings.sonarr = {"127.0.0.1", servers.sonarr().port(), options.api_key, options.sonarr_url_base};
  settings.radarr = {"127.0.0.1", servers.radarr().port(), options.api_key, options.radarr_url_base};
  return settings;
}

// `servers` is declared before `backend`, so the sample servers are there first and go last.
SampleBackend::SampleBackend(sample::SampleServersOptions options) : servers(std::move(options)) {
  save_settings(sample_settings());
}

void SampleBackend::save_settings(const config::AppConfig& settings) {
  backend.app().config_store.save_config(settings);
}

Answer SampleBackend::get(std::string_view target) { return testing::get(backend.port(), target); }

}  // namespace trovella::testing
