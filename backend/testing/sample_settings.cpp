/*
 * Builds a default AppConfig and fills in its three server entries with the loopback address and
 * each sample server's port, credentials and, for Sonarr and Radarr, URL base.
 */
#include "testing/sample_settings.hpp"

namespace trovella::testing {

config::AppConfig settings_for(sample::SampleServers& servers) {
  const auto& options = servers.options();
  config::AppConfig config;
  config.plex = {"127.0.0.1", servers.plex().port(), options.plex_token};
  config.sonarr = {"127.0.0.1", servers.sonarr().port(), options.api_key, options.sonarr_url_base};
  config.radarr = {"127.0.0.1", servers.radarr().port(), options.api_key, options.radarr_url_base};
  return config;
}

}  // namespace trovella::testing
