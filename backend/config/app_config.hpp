// The settings record: connection data of the three media servers and the
// storage options the web UI keeps. Every field has its default, so an empty
// record is complete. Integers are std::int64_t throughout (the one integer
// type the record reader takes).
#ifndef TROVELLA_CONFIG_APP_CONFIG_HPP
#define TROVELLA_CONFIG_APP_CONFIG_HPP

#include <boost/describe/class.hpp>

#include <cstdint>
#include <string>

namespace trovella::config {

struct PlexConfig {
  std::string host;
  std::int64_t port = 32400;
  std::string token;  // secret
};
BOOST_DESCRIBE_STRUCT(PlexConfig, (), (host, port, token))

struct SonarrConfig {
  std::string host;
  std::int64_t port = 8989;
  std::string api_key;  // secret
  std::string base_url;
};
BOOST_DESCRIBE_STRUCT(SonarrConfig, (), (host, port, api_key, base_url))

struct RadarrConfig {
  std::string host;
  std::int64_t port = 7878;
  std::string api_key;  // secret
  std::string base_url;
  bool operator==(const RadarrConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(RadarrConfig, (), (host, port, api_key, base_url))

struct StorageConfig {
  std::string movies_path;
  std::string tv_path;
  bool preserve_structure = true;
  bool skip_existing = true;
  bool hide_watched_default = true;
  std::string radarr_remote_prefix;
  std::string radarr_local_prefix;
  std::string sonarr_remote_prefix;
  std::string sonarr_local_prefix;
  // Copies are read back from the drive and compared before they count as done.
  bool verify_copies = false;
  // Each video's external subtitle files are copied with it.
  bool copy_subtitles = true;
};
BOOST_DESCRIBE_STRUCT(StorageConfig, (),
                      (movies_path, tv_path, preserve_structure, skip_existing,
                       hide_watched_default, radarr_remote_prefix, radarr_local_prefix,
                       sonarr_remote_prefix, sonarr_local_prefix, verify_copies, copy_subtitles))

struct AppConfig {
  PlexConfig plex;
  SonarrConfig sonarr;
  RadarrConfig radarr;
  StorageConfig storage;
};
BOOST_DESCRIBE_STRUCT(AppConfig, (), (plex, sonarr, radarr, storage))

}  // namespace trovella::config

#endif
