// The handlers that make a SampleServer answer like a Radarr (API v3), a
// Sonarr (API v3) or a Plex Media Server holding a sample library: with the
// many fields real answers carry, the authentication they ask for, and the
// poster images their items point at (served by the same server).
#ifndef TROVELLA_TOOLS_SAMPLE_ANSWERS_HPP
#define TROVELLA_TOOLS_SAMPLE_ANSWERS_HPP

#include "sample_servers/sample_library.hpp"
#include "sample_servers/sample_server.hpp"

#include <memory>
#include <string>

namespace trovella::sample {

// Requests need the key in X-Api-Key (or the apikey query parameter); the
// API lives below `url_base` ("" or, for instance, "/radarr").
SampleServer::Handler radarr_handler(std::shared_ptr<const SampleLibrary> library,
                                     std::string api_key, std::string url_base);
SampleServer::Handler sonarr_handler(std::shared_ptr<const SampleLibrary> library,
                                     std::string api_key, std::string url_base);

// Requests need the token in X-Plex-Token (or the query), except `identity`,
// which a real server answers to anyone.
SampleServer::Handler plex_handler(std::shared_ptr<const SampleLibrary> library, std::string token);

}  // namespace trovella::sample

#endif
