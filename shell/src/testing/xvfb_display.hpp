// An X server of the test's own (Xvfb on a free display) and what tests and
// benchmarks do with the shell's window on it.
#ifndef TROVELLA_SHELL_TESTING_XVFB_DISPLAY_HPP
#define TROVELLA_SHELL_TESTING_XVFB_DISPLAY_HPP

#include "testing/child_process.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace trovella::shell::testing {

using XWindow = unsigned long;

// A rectangle of a window, in its pixels.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XvfbDisplay {
 public:
  // Starts Xvfb (1600 × 1000, 24 bits) and connects to it. Throws
  // std::runtime_error when it does not come up.
  explicit XvfbDisplay(const std::filesystem::path& output_prefix);
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay();

  // The value for DISPLAY, e.g. ":5".
  const std::string& name() const { return name_; }

  // A mapped top-level window titled `title` (any but a tiny one when
  // `title` is empty), once there is one.
  std::optional<XWindow> find_shown_window(std::string_view title);
  std::optional<XWindow> wait_for_shown_window(std::string_view title,
                                               std::chrono::milliseconds timeout);
  // Inner width and height.
  std::pair<int, int> window_size(XWindow window);
  std::string window_title(XWindow window);
  // Whether the window asks for attention (its urgency hint).
  bool urgent(XWindow window);
  // As a window manager would at the user's request.
  void resize(XWindow window, int width, int height);
  // How many pixels of the window (or of `area` of it) have each colour
  // (0xRRGGBB), from a screenshot of the X server.
  std::map<std::uint32_t, std::size_t> colours(XWindow window, std::optional<Area> area = std::nullopt);
  // How many pixels of `area` of the window have `colour`.
  std::size_t pixels_of(XWindow window, std::uint32_t colour, Area area);
  // The middle of the rows of the window in which `colour` runs unbroken
  // for `shortest` to `longest` pixels: where a button of that colour and
  // width is. Nothing when there are none.
  std::optional<std::pair<int, int>> find_band(XWindow window, std::uint32_t colour, int shortest, int longest);
  // A click of the first mouse button at `x`, `y` inside the window, as the
  // user's (xdotool, through the XTEST extension).
  void click(XWindow window, int x, int y);
  // Gives the window the keyboard, then presses `keys` ("ctrl+plus",
  // "Tab Return") as the user would.
  void press_keys(XWindow window, const std::string& keys);
  // Turns the mouse wheel over the window's middle, `button` 4 up or 5
  // down, with `modifier` ("ctrl") held.
  void scroll(XWindow window, const std::string& modifier, int button);
  // Asks the window to close, as a window manager does for its close button.
  void request_close(XWindow window);
  // A plain window of the test's own, shown over the screen's top left
  // corner, above the others, with the focus: another program's window.
  XWindow show_other_window(int width, int height);
  // The window that has the focus, or its top-level window when a window
  // inside one has it.
  std::optional<XWindow> focused_window();
  // Whether top-level window `upper` lies above `lower`.
  bool stacked_above(XWindow upper, XWindow lower);
  // Saves the whole screen as a PNG (ImageMagick).
  void save_screenshot(const std::filesystem::path& file);

 private:
  void run_xdotool(std::vector<std::string> args);
  // Calls `each` with every pixel's colour of `area` (all of the window when
  // none), row by row.
  void scan(XWindow window, std::optional<Area> area, const std::function<void(std::uint32_t)>& each);

  std::filesystem::path output_prefix_;
  std::unique_ptr<trovella::testing::ChildProcess> server_;
  std::string name_;
  _XDisplay* connection_ = nullptr;
};

enum class Network : bool {
  // A network namespace of its own, where port 7842 is free whatever else runs
  // here (where the system allows one).
  own,
  // This machine's, where the caller has seen to port 7842: spares the time
  // of setting up a namespace.
  machine,
};

struct TrovellaStart {
  Network network = Network::own;
  // More of its environment, as "NAME=value".
  std::vector<std::string> environment;
  // A program and its arguments started first, in the same network (the
  // sample servers); trovella starts once the program's standard output,
  // which goes to `companion_output`, has a line "Ready". It outlives
  // trovella: the caller ends it. Needs a network namespace of its own.
  std::vector<std::string> companion;
  std::filesystem::path companion_output;
};

// Starts `trovella` on `display` with `home` as its home folder (the web
// view's caches go there, and its settings folder is home/.config/trovella),
// writing its backend into `backend_dir`, with its standard output and error
// (and the backend's) in `output_prefix`.out and .err. Port 7842 is fixed in
// the product: where the system allows no namespace, the port must be free,
// else std::runtime_error is thrown.
std::unique_ptr<trovella::testing::ChildProcess> start_trovella(
    const std::filesystem::path& trovella, const XvfbDisplay& display,
    const std::filesystem::path& home, const std::filesystem::path& backend_dir,
    const std::filesystem::path& output_prefix, const TrovellaStart& how = {});

// Whether trovella can have a network namespace of its own here.
bool own_networks_work(const std::filesystem::path& output_prefix);

bool port_7842_is_free();

// Runs `work` on a thread of its own in the network namespace of process
// `pid` (a `trovella` that start_trovella put in one): the connections it
// opens reach that program's backend. Throws std::runtime_error when the
// namespace cannot be entered.
void in_network_of(long pid, const std::function<void()>& work);

// The id of a running process whose executable is `program`.
std::optional<long> find_process(const std::filesystem::path& program);

}  // namespace trovella::shell::testing

#endif
