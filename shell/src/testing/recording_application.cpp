/*
 * Stands in for the window system by turning each call on a window into one line of text in a list
 * shared by the whole application. Windows and their event handlers are kept by label, and tests
 * play the user by closing a window or answering the folder chooser. One non-recursive mutex
 * guards all of it, so handlers are moved out and run after it is released.
 */
#include "testing/recording_application.hpp"

#include <fmt/format.h>

namespace trovella::shell::testing {

namespace {

const char* state_name(TaskbarProgress state) {
  switch (state) {
    case TaskbarProgress::none: return "none";
    case TaskbarProgress::running: return "running";
    case TaskbarProgress::paused: return "paused";
    case TaskbarProgress::failed: return "failed";
  }
  return "?";
}

}  // namespace

class RecordingApplication::RecordingWindow final : public Window {
 public:
  // The window refers to its application without owning it, so a window pointer kept by a caller
  // must not be used after the application is gone.
  explicit RecordingWindow(RecordingApplication& app) : app_(app) {}
  void evaluate_script(std::string script) override { app_.record("evaluate_script: " + script); }
  void load(std::string url) override { app_.record("load: " + url); }
  void show() override { app_.record("show"); }
  void raise(std::string activation_token) override { app_.record("raise: " + activation_token); }
  void post_to_page(std::string message) override { app_.record("post_to_page: " + message); }
  void set_title(std::string title) override { app_.record("set_title: " + title); }
  // Running at 24.5 is recorded as "show_progress: running 24.5".
  void show_progress(TaskbarProgress state, double percent) override {
    app_.record(fmt::format("show_progress: {} {}", state_name(state), percent));
  }
  void notify(std::string title, std::string body) override { app_.record("notify: " + title + " | " + body); }
  void choose_folder(std::string start, std::function<void(std::optional<std::string>)> chosen) override {
    app_.record("choose_folder: " + start);
    // Locked only after record() has returned, since that takes the same mutex. A later chooser
    // replaces the handler of one still unanswered.
    std::lock_guard lock(app_.mutex_);
    app_.chooser_ = std::move(chosen);
  }
  void close() override { app_.record("close"); }

 private:
  RecordingApplication& app_;
};

void RecordingApplication::create_window(const WindowSettings& settings, WindowEvents events) {
  std::lock_guard lock(mutex_);
  // Creating a window under a label already in use replaces the entry without running the old
  // destroyed handler.
  windows_[settings.label] = {std::make_shared<RecordingWindow>(*this), std::move(events)};
}

std::shared_ptr<Window> RecordingApplication::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window;
}

void RecordingApplication::destroy_window(std::string_view label) {
  std::function<void()> destroyed;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    destroyed = std::move(found->second.events.destroyed);
    windows_.erase(found);
  }
  // Runs unlocked and after the entry is erased, so the handler can call back into the
  // application, where find_window no longer finds this label.
  if (destroyed) destroyed();
}

// The label must belong to an existing window. The reference outlives the lock and stays valid
// until that window is destroyed, even when others are added.
const WindowEvents& RecordingApplication::events(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.find(label)->second.events;
}

void RecordingApplication::choose(std::optional<std::string> folder) {
  std::function<void(std::optional<std::string>)> chosen;
  {
    std::lock_guard lock(mutex_);
    chosen = std::move(chooser_);
  }
  // An empty `folder` is passed on as it is. The handler runs unlocked, so it may open another
  // chooser.
  if (chosen) chosen(std::move(folder));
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
