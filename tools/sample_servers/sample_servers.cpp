/*
 * Starts three servers over one shared library; members are built in declaration order, so
 * options_ and then library_ must precede the servers, which read them rather than the moved-from
 * parameter.
 */
#include "sample_servers/sample_servers.hpp"

#include "sample_servers/sample_answers.hpp"

namespace trovella::sample {

SampleServers::SampleServers(SampleServersOptions options)
    : options_(std::move(options)),
      library_(std::make_shared<const SampleLibrary>(SampleLibrary::generate(options_.library))),
      radarr_(radarr_handler(library_, options_.api_key, options_.radarr_url_base), options_.radarr_port),
      sonarr_(sonarr_handler(library_, options_.api_key, options_.sonarr_url_base), options_.sonarr_port),
      plex_(plex_handler(library_, options_.plex_token), options_.plex_port) {}

}  // namespace trovella::sample
