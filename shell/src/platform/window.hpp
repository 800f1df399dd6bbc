// What the shell needs from the window system: one window with a web view,
// found by its label, a script evaluated in its page, showing it, and the
// event loop. The launch logic is written against these interfaces only.
#ifndef TROVELLA_SHELL_PLATFORM_WINDOW_HPP
#define TROVELLA_SHELL_PLATFORM_WINDOW_HPP

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace trovella::shell {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  std::string initial_page;
};

// Safe to use from any thread: the window system carries the calls out on its
// own thread, in the order they were made. Once the window is destroyed they
// do nothing. Results are not reported.
class Window {
 public:
  virtual ~Window() = default;
  // Evaluates `script` in the window's current page without waiting for it.
  virtual void evaluate_script(std::string script) = 0;
  // Opens `url` in the window at once; a page still loading is dropped.
  virtual void load(std::string url) = 0;
  // Shows the window and gives it the focus.
  virtual void show() = 0;
  // Brings a shown window to the front and gives it the focus, for a later
  // start of the program with its `activation_token` (the launcher's proof of
  // a user's action; may be empty). A hidden window stays hidden.
  virtual void raise(std::string activation_token) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Window-system thread only. Creates a window, hidden, on its initial page;
  // `on_destroyed` runs on the window-system thread when it is destroyed.
  virtual void create_window(const WindowSettings& settings, std::function<void()> on_destroyed) = 0;
  // Any thread. The window with `label`, or null when there is none (any more).
  virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
  // Runs the event loop on the calling thread until the last window is gone.
  // A request of the system to end the program (on POSIX SIGTERM, SIGINT and
  // SIGHUP) destroys every window, as closing them does; one that comes
  // before the loop runs is handled once it does.
  virtual void run() = 0;
};

}  // namespace trovella::shell

#endif
