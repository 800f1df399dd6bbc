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

struct _XDisplay;

namespace trovella::shell::testing {

using XWindow = unsigned long;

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
  // As a window manager would at the user's request.
  void resize(XWindow window, int width, int height);
  // How many pixels of the window have each colour (0xRRGGBB).
  std::map<std::uint32_t, std::size_t> colours(XWindow window);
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
  std::unique_ptr<trovella::testing::ChildProcess> server_;
  std::string name_;
  _XDisplay* connection_ = nullptr;
};

enum class Network {
  // A network namespace of its own, where port 7842 is free whatever else runs
  // here (where the system allows one).
  own,
  // This machine's, where the caller has seen to port 7842: spares the time
  // of setting up a namespace.
  machine,
};

// Starts `trovella` on `display` with `home` as its home folder (the web
// view's caches go there), writing its backend into `backend_dir`, with its
// standard output and error (and the backend's) in `output_prefix`.out and
// .err. Port 7842 is fixed in the product: where the system allows no
// namespace, the port must be free, else std::runtime_error is thrown.
std::unique_ptr<trovella::testing::ChildProcess> start_trovella(
    const std::filesystem::path& trovella, const XvfbDisplay& display,
    const std::filesystem::path& home, const std::filesystem::path& backend_dir,
    const std::filesystem::path& output_prefix, Network network = Network::own);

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
