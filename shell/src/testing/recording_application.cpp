/*
 * Windows here show nothing: each turns a call into a line of text and hands it to the
 * application, which appends it under the mutex that also guards the label map, so calls from
 * several threads end up in one order.
 */
#include "testing/recording_application.hpp"

namespace trovella::shell::testing {

class RecordingApplication::RecordingWindow final : public Window {
 public:
  explicit RecordingWindow(RecordingApplication& app) : app_(app) {}
  void evaluate_script(std::string script) override { app_.record("evaluate_script: " + script); }
  void load(std::string url) override { app_.record("load: " + url); }
  void show() override { app_.record("show"); }
  void raise(std::string activation_token) override { app_.record("raise: " + activation_token); }

 private:
  RecordingApplication& app_;
};

void RecordingApplication::create_window(const WindowSettings& settings,
                                         std::function<void()> on_destroyed) {
  std::lock_guard lock(mutex_);
  // A label already in use gets a new entry, and the old one's handler is dropped without being
  // run.
  windows_[settings.label] = {std::make_shared<RecordingWindow>(*this), std::move(on_destroyed)};
}

std::shared_ptr<Window> RecordingApplication::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window;
}

void RecordingApplication::destroy_window(std::string_view label) {
  std::function<void()> on_destroyed;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    on_destroyed = std::move(found->second.on_destroyed);
    windows_.erase(found);
  }
  // Runs outside the lock: a handler that calls back into the application, for instance
  // find_window, would otherwise deadlock on the mutex. By now the label is already gone.
  on_destroyed();
}

std::vector<std::string> RecordingApplication::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingApplication::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace trovella::shell::testing
