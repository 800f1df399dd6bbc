/*
 * Runs a private Xvfb server for tests and drives windows on it in two ways: Xlib requests over
 * one connection, and xdotool processes for mouse and keyboard input. The constructor must have
 * read the display number before that connection can open, and the other methods rely on both.
 * Functions that read pixels go through scan, which hands each pixel to a callback. The free
 * functions start the trovella program on such a display, in a network namespace where one is to
 * be had, and let a test find that process and work inside its network. The X error handler set
 * here holds for the whole process, so a failed request shows only in return values.
 */
#include "testing/xvfb_display.hpp"

#include "testing/wait_until.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace trovella::shell::testing {

namespace {

using trovella::testing::ChildProcess;

// The title as the window set it in UTF-8 (_NET_WM_NAME), else WM_NAME.
std::string title_of(Display* connection, XWindow window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* utf8 = nullptr;
  // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. A window
  // without the property still gives Success, but with type None, which leads on to WM_NAME below.
  if (XGetWindowProperty(connection, window, XInternAtom(connection, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(connection, "UTF8_STRING", False), &type, &format, &count, &left,
                         &utf8) == Success &&
      utf8) {
    std::string title(reinterpret_cast<const char*>(utf8), count);
    XFree(utf8);
    if (type != None) return title;
  }
  XTextProperty property{};
  if (!XGetWMName(connection, window, &property) || !property.value) return {};
  std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
  XFree(property.value);
  return title;
}

// Runs a short command and tells whether it succeeded.
bool succeeds(const std::vector<std::string>& command, const std::filesystem::path& output_prefix) {
  // The first element is the program and the others its arguments, so the command must not be
  // empty.
  ChildProcess child(command.front(), {command.begin() + 1, command.end()}, output_prefix);
  return child.wait(std::chrono::seconds(30)) == 0;
}

// Binds and listens on the loopback address; the acceptor's constructor throws when that fails.
// The probe closes on return, so the answer holds only for that moment.
bool port_is_free(std::uint16_t port) {
  try {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address_v4("127.0.0.1"), port});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Brings the namespace's loopback up, starts the companion given after the
// program (its output file first), waits for its "Ready" (at most 20 s),
// then becomes the program. Others than root need a user namespace for it,
// which cannot be had inside a chroot.
std::vector<std::string> own_network_command() {
  std::vector<std::string> command{"/usr/bin/unshare", "--net"};
  if (::geteuid() != 0) command.push_back("--map-root-user");
  // The caller appends its words right after the script, and sh hands them over by position: the
  // program becomes $0, the companion's output file $1 and the companion's command the rest. With
  // no companion, $# is 0 and the block is skipped. The wait is 400 sleeps of 0.05 s, which makes
  // the 20 s. The program itself is run without arguments.
  command.insert(command.end(), {"/bin/sh", "-c",
                                 "PATH=\"$PATH:/usr/sbin:/sbin\" ip link set lo up || exit 1\n"
                                 "if [ $# -gt 0 ]; then\n"
                                 "  out=$1; shift; \"$@\" >\"$out\" 2>&1 &\n"
                                 "  i=0; until grep -qx Ready \"$out\" 2>/dev/null; do\n"
                                 "    i=$((i + 1)); [ $i -gt 400 ] && exit 1; sleep 0.05\n"
                                 "  done\n"
                                 "fi\n"
                                 "exec \"$0\""});
  return command;
}

}  // namespace

XvfbDisplay::XvfbDisplay(const std::filesystem::path& output_prefix) : output_prefix_(output_prefix) {
  // Xvfb picks a free display and writes its number to standard output.
  server_ = std::make_unique<ChildProcess>(
      "/usr/bin/Xvfb",
      std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
      output_prefix);
  // The newline shows that the number is complete; reading earlier could catch only the first
  // digit of a longer one.
  if (!trovella::testing::wait_until([&] { return server_->out().ends_with('\n'); }, std::chrono::seconds(20)))
    throw std::runtime_error("Xvfb did not start: " + server_->err());
  // Output of "5\n" becomes the name ":5".
  name_ = ":" + server_->out().substr(0, server_->out().size() - 1);
  // A window may go between listing and asking about it; Xlib's own handler
  // would end the process for that.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  connection_ = XOpenDisplay(name_.c_str());
  if (!connection_) throw std::runtime_error("cannot connect to Xvfb on " + name_);
}

XvfbDisplay::~XvfbDisplay() {
  // The connection closes while the server still runs: Xlib's default reaction to a lost server is
  // to end the process.
  if (connection_) XCloseDisplay(connection_);
  server_->stop();
}

bool port_7842_is_free() { return port_is_free(7842); }

std::optional<XWindow> XvfbDisplay::find_shown_window(std::string_view title) {
  // Without a window manager, top-level windows are children of the root.
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count))
    return std::nullopt;
  std::optional<XWindow> found;
  // Stops at the first match. The children are listed bottom to top, so of several windows with
  // one title the lowest is found.
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    // Fails for a window that has gone since the listing, which is then passed over.
    if (XGetWindowAttributes(connection_, children[i], &attributes) &&
        attributes.map_state == IsViewable &&
        (title.empty() ? attributes.width > 1 && attributes.height > 1
                       : title_of(connection_, children[i]) == title))
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

std::optional<XWindow> XvfbDisplay::wait_for_shown_window(std::string_view title,
                                                          std::chrono::milliseconds timeout) {
  std::optional<XWindow> window;
  // Each try overwrites window, so after a timeout it holds the empty result of the last one.
  trovella::testing::wait_until([&] { return (window = find_shown_window(title)).has_value(); }, timeout);
  return window;
}

std::pair<int, int> XvfbDisplay::window_size(XWindow window) {
  // Zeroed first, so that a window that has gone gives 0 × 0, for which scan reads nothing.
  XWindowAttributes attributes{};
  XGetWindowAttributes(connection_, window, &attributes);
  return {attributes.width, attributes.height};
}

void XvfbDisplay::resize(XWindow window, int width, int height) {
  XResizeWindow(connection_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits until the server has handled the request; the program that owns the window may still
  // need time to redraw.
  XSync(connection_, False);
}

std::string XvfbDisplay::window_title(XWindow window) { return title_of(connection_, window); }

bool XvfbDisplay::urgent(XWindow window) {
  // Gives null when the window has set no hints, which counts as not urgent.
  XWMHints* hints = XGetWMHints(connection_, window);
  bool urgent = hints && (hints->flags & XUrgencyHint);
  if (hints) XFree(hints);
  return urgent;
}

// Follows scan's pixels with its own x and y and closes a run at a change of colour or at the end
// of a row. The runs of fitting length are averaged together, so two separate bands would give a
// point between them: colour and lengths must single out one.
std::optional<std::pair<int, int>> XvfbDisplay::find_band(XWindow window, std::uint32_t colour, int shortest,
                                                          int longest) {
  int width = window_size(window).first;
  long x_sum = 0, y_sum = 0, rows = 0;
  int x = 0, y = 0, run = 0;
  auto end_run = [&] {
    if (run >= shortest && run <= longest) {
      // Here x is one past the run's last pixel. A run over columns 40 to 139 ends with x = 140
      // and run = 100, so its middle is 140 - 100 + 50 = 90.
      x_sum += x - run + run / 2;
      y_sum += y;
      ++rows;
    }
    run = 0;
  };
  scan(window, std::nullopt, [&](std::uint32_t pixel) {
    if (pixel == colour) {
      ++run;
    } else {
      end_run();
    }
    // A run must not carry on into the next row, so the row's end closes it even when the last
    // pixel matched.
    if (++x == width) {
      end_run();
      x = 0;
      ++y;
    }
  });
  if (rows == 0) return std::nullopt;
  return std::make_pair(static_cast<int>(x_sum / rows), static_cast<int>(y_sum / rows));
}

void XvfbDisplay::click(XWindow window, int x, int y) {
  ::Window child = 0;
  int root_x = 0, root_y = 0;
  // xdotool moves the pointer in screen coordinates: for a window at 100, 50 the point 20, 30
  // becomes 120, 80.
  XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), x, y, &root_x, &root_y, &child);
  run_xdotool({"mousemove", std::to_string(root_x), std::to_string(root_y), "click", "1"});
}

void XvfbDisplay::press_keys(XWindow window, const std::string& keys) {
  XSetInputFocus(connection_, window, RevertToParent, CurrentTime);
  // xdotool uses a connection of its own, so the focus must have reached the server before it
  // starts, or the keys could go to another window.
  XSync(connection_, False);
  std::vector<std::string> args{"key", "--delay", "50"};
  for (std::size_t at = 0; at < keys.size();) {
    // For the last key find gives npos, which min cuts to the string's end. "Tab Return" gives
    // "Tab" from 0 to 3, then "Return" from 4 to 10. Keys are parted by single spaces, as a second
    // one would add an empty argument.
    std::size_t end = std::min(keys.find(' ', at), keys.size());
    args.push_back(keys.substr(at, end - at));
    at = end + 1;
  }
  run_xdotool(std::move(args));
}

void XvfbDisplay::scroll(XWindow window, const std::string& modifier, int button) {
  auto [width, height] = window_size(window);
  ::Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), width / 2, height / 2, &root_x,
                        &root_y, &child);
  // The wheel acts on the window under the pointer, so the move comes first. The keyup belongs in
  // the same command, since the server would otherwise keep the modifier held for later input.
  run_xdotool({"mousemove", std::to_string(root_x), std::to_string(root_y), "keydown", modifier, "click",
               std::to_string(button), "keyup", modifier});
}

void XvfbDisplay::run_xdotool(std::vector<std::string> args) {
  // Completes the command to the form: /usr/bin/env DISPLAY=:5 /usr/bin/xdotool mousemove 120 80
  // click 1.
  args.insert(args.begin(), {"DISPLAY=" + name_, "/usr/bin/xdotool"});
  succeeds([&] {
    std::vector<std::string> command{"/usr/bin/env"};
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }(), output_prefix_.string() + ".xdotool");
}

void XvfbDisplay::scan(XWindow window, std::optional<Area> area, const std::function<void(std::uint32_t)>& each) {
  auto [width, height] = window_size(window);
  Area part = area.value_or(Area{0, 0, width, height});
  // Cuts the area at the window's right and bottom edges: at x = 700 in a window 800 wide, a width
  // of 200 becomes 100. The left and top are not cut, so x and y must not be negative.
  part.width = std::min(part.width, width - part.x);
  part.height = std::min(part.height, height - part.y);
  if (part.width <= 0 || part.height <= 0) return;
  XImage* image = XGetImage(connection_, window, part.x, part.y, static_cast<unsigned>(part.width),
                            static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
  if (!image) return;
  // Xvfb's 24-bit screens keep a pixel in 32 bits: read them straight, which
  // is many times quicker than XGetPixel and keeps a benchmark's look short.
  bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < part.height; ++y) {
    // Rows are stepped by bytes_per_line, which may include padding. The 32-bit view of the row is
    // read only when the layout is plain.
    const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < part.width; ++x)
      each(static_cast<std::uint32_t>(plain ? row[x] : XGetPixel(image, x, y)) & 0xffffff);
  }
  XDestroyImage(image);
}

std::map<std::uint32_t, std::size_t> XvfbDisplay::colours(XWindow window, std::optional<Area> area) {
  std::map<std::uint32_t, std::size_t> counts;
  // Neighbours mostly share their colour: count runs, not single pixels.
  std::uint32_t run_colour = 0;
  // Zero means that no run has begun, which keeps the initial run_colour from being counted as a
  // colour seen.
  std::size_t run_length = 0;
  scan(window, area, [&](std::uint32_t colour) {
    if (colour != run_colour && run_length) {
      counts[run_colour] += run_length;
      run_length = 0;
    }
    run_colour = colour;
    ++run_length;
  });
  // The last run has no change of colour after it, so it is added here.
  if (run_length) counts[run_colour] += run_length;
  return counts;
}

std::size_t XvfbDisplay::pixels_of(XWindow window, std::uint32_t colour, Area area) {
  std::size_t count = 0;
  scan(window, area, [&](std::uint32_t pixel) { count += pixel == colour; });
  return count;
}

void XvfbDisplay::request_close(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  // With format 32 Xlib takes the data as an array of long, hence data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, which decides
  // itself whether to close.
  XSendEvent(connection_, window, False, NoEventMask, &event);
  XFlush(connection_);
}

XWindow XvfbDisplay::show_other_window(int width, int height) {
  ::Window root = DefaultRootWindow(connection_);
  ::Window window = XCreateSimpleWindow(connection_, root, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, 0, 0x336699);
  XMapRaised(connection_, window);
  XSync(connection_, False);
  // The server refuses the focus to a window that is not viewable, so this wait has to come before
  // XSetInputFocus.
  trovella::testing::wait_until([&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection_, window, &attributes) && attributes.map_state == IsViewable;
  }, std::chrono::seconds(5));
  XSetInputFocus(connection_, window, RevertToParent, CurrentTime);
  XSync(connection_, False);
  return window;
}

std::optional<XWindow> XvfbDisplay::focused_window() {
  ::Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(connection_, &focus, &revert_to);
  ::Window root = DefaultRootWindow(connection_);
  // None and PointerRoot are special values and not windows, so they cannot be looked up in the
  // tree.
  if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
  // Up to the child of the root.
  for (;;) {
    ::Window parent = 0, query_root = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection_, focus, &query_root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    // Only a top-level window has the root as parent. With the focus on a window two levels down,
    // the first pass moves to its parent and the second returns that.
    if (parent == root) return focus;
    focus = parent;
  }
}

bool XvfbDisplay::stacked_above(XWindow upper, XWindow lower) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count))
    return false;
  // Children come bottom to top.
  std::vector<::Window> order(children, children + count);
  if (children) XFree(children);
  auto upper_at = std::find(order.begin(), order.end(), upper);
  auto lower_at = std::find(order.begin(), order.end(), lower);
  // Both must be direct children of the root. If either is not, the answer is false, so false
  // alone does not prove that lower is on top.
  return upper_at != order.end() && lower_at != order.end() && upper_at > lower_at;
}

void XvfbDisplay::save_screenshot(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  if (!succeeds({"/usr/bin/import", "-display", name_, "-window", "root", file.string()},
                file.string() + ".import"))
    throw std::runtime_error("cannot save a screenshot to " + file.string());
  // Reached only on success; after a failure import's output stays beside the intended file.
  std::filesystem::remove(file.string() + ".import.out");
  std::filesystem::remove(file.string() + ".import.err");
}

std::unique_ptr<ChildProcess> start_trovella(const std::filesystem::path& trovella,
                                             const XvfbDisplay& display,
                                             const std::filesystem::path& home,
                                             const std::filesystem::path& backend_dir,
                                             const std::filesystem::path& output_prefix,
                                             const TrovellaStart& how) {
  // Nothing of the desktop the tests run on: no notification of theirs lands there.
  std::vector<std::string> command{
      "-u", "WAYLAND_DISPLAY", "-u", "XDG_CACHE_HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME",
      "-u", "DBUS_SESSION_BUS_ADDRESS", "HOME=" + home.string(), "DISPLAY=" + display.name(), "GDK_BACKEND=x11",
      // No accessibility bus to wait for.
      "NO_AT_BRIDGE=1", "TROVELLA_BACKEND_DIR=" + backend_dir.string()};
  // These follow the settings above, and env lets a later assignment of the same name win. Each
  // needs its "=", or env would take it for the program to run.
  command.insert(command.end(), how.environment.begin(), how.environment.end());
  bool namespaces_work = own_networks_work(output_prefix);
  if (!how.companion.empty() && (how.network != Network::own || !namespaces_work))
    throw std::runtime_error("a companion needs a network namespace, which this system gives none");
  // Three ways on: a namespace of its own, the machine's network with the port probed first, or,
  // for Network::machine, the machine's network without a probe.
  if (how.network == Network::own && namespaces_work) {
    std::vector<std::string> own_network = own_network_command();
    command.insert(command.end(), own_network.begin(), own_network.end());
  } else if (how.network == Network::own && !port_is_free(7842)) {
    throw std::runtime_error("port 7842 is taken and no network namespace is available here");
  }
  // The order of program, output file and companion is what the script of own_network_command
  // expects.
  command.push_back(trovella.string());
  if (!how.companion.empty()) {
    command.push_back(how.companion_output.string());
    command.insert(command.end(), how.companion.begin(), how.companion.end());
  }
  // env, unshare and sh each replace themselves with the next program, so trovella keeps the
  // process id of the child started here.
  return std::make_unique<ChildProcess>("/usr/bin/env", command, output_prefix);
}

bool own_networks_work(const std::filesystem::path& output_prefix) {
  // Probed once per process with the real command and /bin/true as the program. Later calls get
  // the kept answer, and their output_prefix goes unused.
  static const bool work = [&] {
    std::vector<std::string> probe = own_network_command();
    probe.push_back("/bin/true");
    return succeeds(probe, output_prefix.string() + ".unshare");
  }();
  return work;
}

void in_network_of(long pid, const std::function<void()>& work) {
  const std::string theirs = "/proc/" + std::to_string(pid) + "/ns/net";
  std::error_code ec;
  // When both are in the same namespace, the work runs directly on the caller's thread. An error
  // counts as different here and shows up in the open below.
  if (std::filesystem::equivalent(theirs, "/proc/self/ns/net", ec)) return work();
  int fd = ::open(theirs.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + theirs);
  // A thread's namespace is its own: the test's other threads stay in theirs.
  bool entered = false;
  std::exception_ptr failure;
  std::thread([&] {
    entered = ::setns(fd, CLONE_NEWNET) == 0;
    if (!entered) return;
    try {
      work();
    } catch (...) {
      // An exception that left the thread's function would end the process, so it is carried over
      // and thrown again after the join.
      failure = std::current_exception();
    }
  }).join();
  ::close(fd);
  // Both outcomes are looked at only after the join, when the thread no longer writes them, and
  // after the descriptor is closed, so a throw does not leak it.
  if (!entered) throw std::runtime_error("cannot enter the network namespace of process " + std::to_string(pid));
  if (failure) std::rethrow_exception(failure);
}

std::optional<long> find_process(const std::filesystem::path& program) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc whose names are all digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // An unreadable link gives an empty path, which matches no real program. The comparison is by
    // path text, so program must be absolute and free of symlinks, as the kernel reports it.
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == program) return std::stol(name);
  }
  return std::nullopt;
}

}  // namespace trovella::shell::testing
