/*
 * Serves HTTP from inside the test process: the constructor wires configuration, copy service,
 * routes and server together, then runs the event loop on its own thread until the destructor
 * stops it. A separate log sink gathers formatted log text under a lock and hands it out as lines.
 */
#include "testing/test_backend.hpp"

#include "log/log.hpp"
#include "main/routes.hpp"
#include "routers/web_ui.hpp"

#include <boost/asio/executor_work_guard.hpp>

#include <mutex>
#include <sstream>

namespace trovella::testing {

TestBackend::TestBackend(std::span<const state::EmbeddedFile> ui_files)
    : TestBackend(main::backend_routes(routers::has_page(ui_files)), ui_files) {}

TestBackend::TestBackend(std::vector<http::Route> routes, std::span<const state::EmbeddedFile> ui_files,
                         services::CopyTuning copy_tuning, http::ServerOptions server_options,
                         platform::FileSystem& files)
    : config_store_(dir_ / "config.json", config::SecretBox(dir_ / "keys" / "secret.key")),
      copy_service_(std::move(copy_tuning), files),
      app_{config_store_, ui_files, copy_service_},
      server_(loop_, pool_, http::Router(std::move(routes)), app_, server_options) {
  // Port 0 lets the system pick a free one. It is stored before the loop's thread starts, so
  // port() is valid once the constructor returns.
  port_ = server_.listen(0);
  thread_ = std::thread([this] { loop_.run(); });
}

TestBackend::~TestBackend() {
  // The loop's thread ends first, then the pool's, so neither is running when the pending work is
  // dropped, while the members are still alive.
  loop_.stop();
  thread_.join();
  pool_.stop();
  pool_.join();
  loop_.drop_pending();
}

class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines() {
    // The base sink holds this same mutex around sink_it_, so a test can read while other threads
    // log.
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    std::istringstream in(text_);
    // Without their line ends, "\r\n" on Windows.
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with('\r')) line.pop_back();
      result.push_back(line);
    }
    return result;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    text_.append(formatted.data(), formatted.size());
  }
  void flush_() override {}

 private:
  std::string text_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }

LogCapture::~LogCapture() { log::remove_sink(sink_); }

std::vector<std::string> LogCapture::lines() const { return sink_->lines(); }

}  // namespace trovella::testing
