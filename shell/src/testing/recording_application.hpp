// An Application whose windows record what is done to them, for tests of the
// shell's logic without a display.
#ifndef TROVELLA_SHELL_TESTING_RECORDING_APPLICATION_HPP
#define TROVELLA_SHELL_TESTING_RECORDING_APPLICATION_HPP

#include "platform/window.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace trovella::shell::testing {

// Thread-safe. Calls are recorded in order, across windows, as
// "evaluate_script: <script>", "load: <url>", "show", "raise: <activation
// token>", "post_to_page: <message>", "set_title: <title>", "show_progress:
// <state> <percent>", "notify: <title> | <body>", "choose_folder: <start>" and
// "close".
class RecordingApplication final : public Application {
 public:
  void create_window(const WindowSettings& settings, WindowEvents events) override;
  std::shared_ptr<Window> find_window(std::string_view label) override;
  // Tests drive the windows themselves; there is no loop to run.
  void run() override {}

  // As the window system does when the user closes the window: runs its
  // destroyed handler on the calling thread and forgets it.
  void destroy_window(std::string_view label);
  // What the window's events would hear, run on the calling thread.
  const WindowEvents& events(std::string_view label);
  // Answers the folder chooser that is open, as the user would.
  void choose(std::optional<std::string> folder);

  std::vector<std::string> calls() const;

 private:
  class RecordingWindow;
  struct Entry {
    std::shared_ptr<RecordingWindow> window;
    WindowEvents events;
  };

  void record(std::string call);

  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> windows_;
  std::vector<std::string> calls_;
  std::function<void(std::optional<std::string>)> chooser_;
};

}  // namespace trovella::shell::testing

#endif
