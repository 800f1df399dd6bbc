// What the shell needs from the window system: one window with a web view,
// found by its label, a script evaluated in its page, showing it, messages
// to and from the page, what the window shows of a run outside the page, and
// the event loop. The shell's logic is written against these interfaces only.
#ifndef TROVELLA_SHELL_PLATFORM_WINDOW_HPP
#define TROVELLA_SHELL_PLATFORM_WINDOW_HPP

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::shell {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  std::string initial_page;
  // The page's zoom factor (1 is 100 %).
  double zoom = 1;
  // 0xRRGGBB behind the page, and all the window shows before the page has
  // drawn itself.
  std::uint32_t background = 0xffffff;
};

// What the window's handlers hear, each on the window-system thread.
struct WindowEvents {
  std::function<void()> destroyed;
  // A message from the page, when that page is of the origin of the last
  // load() (the backend's): its text, not yet checked.
  std::function<void(std::string_view)> page_message;
  // Another page took the place of the one shown (on GTK as it begins to
  // load, on Windows once it has).
  std::function<void()> page_changed;
  // The user asks to close the window (not the system, whose requests to end
  // close it at once): true lets it close now, false keeps it.
  std::function<bool()> close_requested;
  // The user zoomed the page: its new factor.
  std::function<void(double)> zoom_changed;
};

// How the window's button on the taskbar shows a run.
enum class TaskbarProgress {
  none,
  running,
  // Stopped by the user.
  paused,
  // Ended with failures.
  failed,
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

  // Sends `message` (JSON text) to the page, when the page shown is of the
  // origin of the last load(); dropped otherwise.
  virtual void post_to_page(std::string message) = 0;
  virtual void set_title(std::string title) = 0;
  // `percent` (0 to 100) counts for `running`, `paused` and `failed`. Where
  // the system has no such button (Linux), nothing is shown.
  virtual void show_progress(TaskbarProgress state, double percent) = 0;
  // Unless the window has the focus: a notification of the system, whose
  // click raises the window, and the window's button asks for attention.
  virtual void notify(std::string title, std::string body) = 0;
  // Opens the system's folder chooser over the window, at `start` (or the
  // nearest folder of it there is); `chosen` gets the folder, or nothing when
  // the user cancelled. One at a time: a second one asked for meanwhile gets
  // nothing at once.
  virtual void choose_folder(std::string start, std::function<void(std::optional<std::string>)> chosen) = 0;
  // Destroys the window, as a close that nothing holds up.
  virtual void close() = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Window-system thread only. Creates a window, hidden, on its initial
  // page, whose events go to `events` (any of them may be empty).
  virtual void create_window(const WindowSettings& settings, WindowEvents events) = 0;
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
