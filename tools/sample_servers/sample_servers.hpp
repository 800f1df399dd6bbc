// A sample Radarr, Sonarr and Plex Media Server over one sample library,
// each on its own port of 127.0.0.1: for the backend's tests (in-process)
// and, through the program sample-servers, for the demo.
#ifndef TROVELLA_TOOLS_SAMPLE_SERVERS_HPP
#define TROVELLA_TOOLS_SAMPLE_SERVERS_HPP

#include "sample_servers/sample_library.hpp"
#include "sample_servers/sample_server.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace trovella::sample {

struct SampleServersOptions {
  LibraryOptions library;
  std::string api_key = "sample-api-key";  // Radarr's and Sonarr's
  std::string plex_token = "sample-plex-token";
  std::string radarr_url_base;  // "" or such as "/radarr"
  std::string sonarr_url_base;
  std::uint16_t radarr_port = 0;  // 0: a free port
  std::uint16_t sonarr_port = 0;
  std::uint16_t plex_port = 0;
};

class SampleServers {
 public:
  explicit SampleServers(SampleServersOptions options = {});

  const SampleServersOptions& options() const { return options_; }
  const SampleLibrary& library() const { return *library_; }
  SampleServer& radarr() { return radarr_; }
  SampleServer& sonarr() { return sonarr_; }
  SampleServer& plex() { return plex_; }

 private:
  SampleServersOptions options_;
  std::shared_ptr<const SampleLibrary> library_;
  SampleServer radarr_;
  SampleServer sonarr_;
  SampleServer plex_;
};

}  // namespace trovella::sample

#endif
