// The backend started inside a test with sample servers of its own, its
// settings pointing at them.
#ifndef TROVELLA_TESTING_SAMPLE_BACKEND_HPP
#define TROVELLA_TESTING_SAMPLE_BACKEND_HPP

#include "config/app_config.hpp"
#include "sample_servers/sample_servers.hpp"
#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

namespace trovella::testing {

// The settings that point at `servers`.
config::AppConfig settings_for(sample::SampleServers& servers);

class SampleBackend {
 public:
  explicit SampleBackend(sample::SampleServersOptions options = {});

  sample::SampleServers servers;
  TestBackend backend;

  config::AppConfig sample_settings() { return settings_for(servers); }
  void save_settings(const config::AppConfig& settings);
  // GET on the backend.
  Answer get(std::string_view target);
};

}  // namespace trovella::testing

#endif
