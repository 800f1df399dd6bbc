// How long `trovella` takes from its start to its window showing the web UI,
// beside the web engine's own floor, under Xvfb; how soon a second start hands
// over to the running one; and how big the program is.
//
//   shell_startup [runs]     (default 7 runs of each; prints the medians)
//
// The floor is Debian's MiniBrowser, the bare browser that comes with
// WebKitGTK, opening the same UI from a backend started beforehand and
// painting on the CPU as trovella does (full screen, so that its window is the
// page alone, and as large as trovella's). The two take turns, one warm-up
// start each first, so that both see the same load and warm caches. A start
// counts as done when its window shows more than the few colours of an empty
// page. Exits with status 1 when a goal is missed.
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"
#include "testing/xvfb_display.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using trovella::shell::testing::XvfbDisplay;
using trovella::shell::testing::XWindow;
using trovella::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

constexpr double kFloorRatioGoal = 1.1;
constexpr double kSecondStartGoalMs = 1000;
constexpr double kSizeGoalMb = 15;

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The UI has drawn itself: more colours than an empty page has.
bool shows_the_ui(XvfbDisplay& display, XWindow window) { return display.colours(window).size() >= 8; }

struct Timing {
  double to_window_ms = 0;
  double to_ui_ms = 0;
};

// Starts a program, waits for its window (then `with_the_window`) and for
// the UI in it (then `with_the_ui`), and has it closed again. Nothing when it
// failed (said on standard error).
std::optional<Timing> time_start(
    XvfbDisplay& display, const std::string& name,
    const std::function<std::unique_ptr<ChildProcess>()>& start,
    const std::function<void(XWindow)>& with_the_window, const std::function<void(XWindow)>& with_the_ui) {
  auto begin = Clock::now();
  std::unique_ptr<ChildProcess> program = start();
  std::optional<XWindow> window = display.wait_for_shown_window({}, 30s);
  if (!window) {
    std::fprintf(stderr, "%s: no window\n%s", name.c_str(), program->err().c_str());
    return std::nullopt;
  }
  Timing timing{.to_window_ms = ms(Clock::now() - begin)};
  with_the_window(*window);
  if (!trovella::testing::wait_until([&] { return shows_the_ui(display, *window); }, 30s)) {
    std::fprintf(stderr, "%s: the web UI did not appear\n", name.c_str());
    return std::nullopt;
  }
  timing.to_ui_ms = ms(Clock::now() - begin);
  with_the_ui(*window);
  display.request_close(*window);
  if (program->wait(30s) != 0) {
    std::fprintf(stderr, "%s did not end cleanly\n%s", name.c_str(), program->err().c_str());
    return std::nullopt;
  }
  return timing;
}

}  // namespace

int run_benchmark(int runs) {
  std::printf("load average before: %s\n", load_average().c_str());
  trovella::testing::TempDir dir;
  XvfbDisplay display(dir / "xvfb");
  // One home for all starts of each, as for a user.
  std::filesystem::path trovella_home = dir / "home", floor_home = dir / "floor-home",
                        backend_dir = dir / "trvl-backend";

  // The floor's backend: the same program, with settings of its own.
  std::filesystem::create_directory(dir / "floor-backend");
  std::filesystem::copy_file(TROVELLA_BACKEND_IMAGE, dir / "floor-backend" / "backend");
  std::uint16_t port = trovella::testing::free_port();
  ChildProcess floor_backend(dir / "floor-backend" / "backend", {"--port", std::to_string(port)},
                             dir / "floor-backend" / "run");
  if (!trovella::testing::wait_until([&] {
        try {
          return trovella::testing::get(port, "/api/health").result_int() == 200;
        } catch (const std::exception&) {
          return false;
        }
      }, 10s)) {
    std::fprintf(stderr, "the floor's backend did not start\n%s", floor_backend.err().c_str());
    return 1;
  }

  // The floor runs in this machine's network, so trovella does too where it
  // can: a network namespace of its own costs tens of milliseconds to set up.
  using trovella::shell::testing::Network;
  Network network = trovella::shell::testing::port_7842_is_free() ? Network::machine : Network::own;
  if (network == Network::own)
    std::printf("port 7842 is taken: trovella runs in a network namespace of its own (slower)\n");
  int started = 0;
  auto start_trovella = [&] {
    return trovella::shell::testing::start_trovella(TROVELLA_SHELL_EXE, display, trovella_home, backend_dir,
                                                    dir / ("trovella" + std::to_string(++started)),
                                                    {.network = network});
  };
  auto start_floor = [&] {
    return std::make_unique<ChildProcess>(
        "/usr/bin/env",
        std::vector<std::string>{"-u", "WAYLAND_DISPLAY", "-u", "XDG_CACHE_HOME", "-u", "XDG_CONFIG_HOME",
                                 "-u", "XDG_DATA_HOME", "HOME=" + floor_home.string(),
                                 "DISPLAY=" + display.name(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                                 "WEBKIT_DISABLE_COMPOSITING_MODE=1", TROVELLA_MINIBROWSER, "--full-screen",
                                 "http://127.0.0.1:" + std::to_string(port) + "/"},
        dir / ("floor" + std::to_string(++started)));
  };
  // While trovella shows its UI, a second start hands over to it.
  std::vector<double> second_start_ms;
  bool second_start_failed = false;
  auto start_a_second = [&](XWindow) {
    auto begin = Clock::now();
    std::unique_ptr<ChildProcess> second = start_trovella();
    if (second->wait(10s) != 0) {
      std::fprintf(stderr, "a second start did not end with 0\n%s", second->err().c_str());
      second_start_failed = true;
    }
    second_start_ms.push_back(ms(Clock::now() - begin));
  };

  std::vector<double> to_window, to_ui, floor_to_ui;
  for (int run = -1; run < runs; ++run) {
    // Turns alternate who goes first; run -1 warms up.
    for (int turn = 0; turn < 2; ++turn) {
      if ((run + turn) % 2 == 0) {
        std::optional<Timing> timing =
            time_start(display, "trovella", start_trovella, [](XWindow) {}, start_a_second);
        if (!timing || second_start_failed) return 1;
        if (run < 0) continue;
        to_window.push_back(timing->to_window_ms);
        to_ui.push_back(timing->to_ui_ms);
      } else {
        // Its window as large as trovella's, so that both paint as much. It
        // shows long before the web engine has drawn anything.
        std::optional<Timing> timing = time_start(
            display, "MiniBrowser", start_floor, [&](XWindow window) { display.resize(window, 1400, 900); },
            [](XWindow) {});
        if (!timing) return 1;
        if (run >= 0) floor_to_ui.push_back(timing->to_ui_ms);
      }
    }
  }
  second_start_ms.erase(second_start_ms.begin());  // the warm-up's

  double ratio = median(to_ui) / median(floor_to_ui);
  double size_mb = static_cast<double>(std::filesystem::file_size(TROVELLA_SHELL_EXE)) / 1e6;
  std::printf("trovella start to window shown:           median %7.1f ms over %d runs\n",
              median(to_window), runs);
  std::printf("trovella start to window with the UI:     median %7.1f ms over %d runs\n", median(to_ui),
              runs);
  std::printf("floor: MiniBrowser start to the same UI:  median %7.1f ms over %d runs\n",
              median(floor_to_ui), runs);
  std::printf("trovella / floor:                                %5.2f (goal <= %.1f)\n", ratio,
              kFloorRatioGoal);
  std::printf("second start, handed over and ended:      median %7.1f ms (goal < %.0f ms)\n",
              median(second_start_ms), kSecondStartGoalMs);
  std::printf("trovella executable size:                        %5.2f MB (goal < %.0f MB)\n", size_mb,
              kSizeGoalMb);
  std::printf("load average after: %s\n", load_average().c_str());
  return ratio <= kFloorRatioGoal && median(second_start_ms) < kSecondStartGoalMs && size_mb < kSizeGoalMb
             ? 0
             : 1;
}

int main(int argc, char** argv) {
  // Caught here, so that the programs started so far are ended on the way out.
  try {
    return run_benchmark(argc > 1 ? std::stoi(argv[1]) : 7);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "shell_startup: %s\n", error.what());
    return 1;
  }
}
