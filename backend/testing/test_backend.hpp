// The backend's HTTP server started inside a test: its own event-loop thread,
// a worker pool, a free port on 127.0.0.1, and a temporary folder holding
// config.json and the secret key.
#ifndef TROVELLA_TESTING_TEST_BACKEND_HPP
#define TROVELLA_TESTING_TEST_BACKEND_HPP

#include "config/config_store.hpp"
#include "http/event_loop.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "services/copy_service.hpp"
#include "state/app_state.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/thread_pool.hpp>

#include <span>
#include <thread>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace trovella::testing {

class TestBackend {
 public:
  // The backend's own route table (with the UI routes when `ui_files` holds
  // a page).
  explicit TestBackend(std::span<const state::EmbeddedFile> ui_files = {});
  // A route table of the test's own, and a copy engine tuned or working on
  // files of the test's own.
  explicit TestBackend(std::vector<http::Route> routes, std::span<const state::EmbeddedFile> ui_files = {},
                       services::CopyTuning copy_tuning = {}, http::ServerOptions server_options = {},
                       platform::FileSystem& files = platform::system_file_system());
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;
  ~TestBackend();

  std::uint16_t port() const { return port_; }
  const TempDir& dir() const { return dir_; }
  std::filesystem::path config_path() const { return dir_ / "config.json"; }
  state::AppState& app() { return app_; }
  boost::asio::io_context& loop() { return loop_; }

 private:
  TempDir dir_;
  config::ConfigStore config_store_;
  http::EventLoop loop_{1};
  services::CopyService copy_service_;  // destroyed before the loop it reports to
  state::AppState app_;
  boost::asio::thread_pool pool_{4};
  http::Server server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Collects the log's lines while it exists.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  std::vector<std::string> lines() const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace trovella::testing

#endif
