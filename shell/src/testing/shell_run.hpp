// One start of the shell for tests of the launch: the recording window, the
// shared state and the watcher thread, which the test joins instead of
// detaching it.
#ifndef TROVELLA_SHELL_TESTING_SHELL_RUN_HPP
#define TROVELLA_SHELL_TESTING_SHELL_RUN_HPP

#include "lib/embedded_backend.hpp"
#include "lib/launch.hpp"
#include "lib/main_window.hpp"
#include "lib/page_scripts.hpp"
#include "lib/window_destroyed.hpp"
#include "testing/recording_application.hpp"

#include <thread>
#include <vector>

namespace trovella::shell::testing {

class ShellRun {
 public:
  ShellRun() {
    app_->create_window(kMainWindow, {.destroyed = [state = state_] { on_window_destroyed(*state); }});
  }
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;
  ~ShellRun() {
    close_window();
    join_watcher();
  }

  void launch(const LaunchSettings& settings,
              std::span<const std::byte> image = embedded_backend_image()) {
    launch_backend(app_, state_, settings, image,
                   [this](std::function<void()> work) { watchers_.emplace_back(std::move(work)); });
  }
  void join_watcher() {
    for (std::thread& watcher : watchers_) watcher.join();
    watchers_.clear();
  }
  void close_window() { app_->destroy_window(kMainWindow.label); }

  std::vector<std::string> calls() const { return app_->calls(); }
  // The backend's process id; 0 when the slot is empty.
  long backend_pid() {
    std::lock_guard lock(state_->backend_lock);
    return state_->backend ? state_->backend->id() : 0;
  }

 private:
  std::shared_ptr<RecordingApplication> app_ = std::make_shared<RecordingApplication>();
  std::shared_ptr<ShellState> state_ = std::make_shared<ShellState>();
  std::vector<std::thread> watchers_;
};

// What the recording window sees of the failure page with `message`.
inline std::vector<std::string> failure_page_calls(std::string_view message) {
  return {"evaluate_script: " + failure_page_script(message), "show"};
}

}  // namespace trovella::shell::testing

#endif
