// How long `trovella` takes from its start to the first frame in which its
// window shows the movie grid, beside the web engine's own floor, under Xvfb;
// how soon a second start hands over to the running one; and how big the
// program is.
//
//   shell_startup [runs]     (default 7 runs of each; prints the medians)
//
// Both show the library of sample servers started here, each from a backend
// of its own with settings for them, which starts without the lists in its
// cache: trovella's own, and for the floor one started afresh before each of
// its starts (untimed). The floor is Debian's MiniBrowser, the bare browser
// that comes with WebKitGTK, painting on the CPU as trovella does (full
// screen, so that its window is the page alone, and as large as trovella's).
// The two take turns, one warm-up start each first, so that both see the same
// load and warm caches. A start is done at the first screenshot of the X
// server in which the grid's cards are drawn; the window showing, and its
// first frame of anything but a blank page, are printed beside. Exits with
// status 1 when a goal is missed.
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
// The grid: the page left of the queue panel, below the toolbars. Its cards
// are of the card colour; before they are drawn that part of the page holds
// the page's background and a line of text.
constexpr trovella::shell::testing::Area kGrid{.x = 20, .y = 140, .width = 800, .height = 700};
constexpr std::uint32_t kCard = 0x1a1d27;
constexpr std::size_t kCardsDrawn = 40'000;
constexpr int kMovies = 40;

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

bool answers_health(std::uint16_t port) {
  try {
    return trovella::testing::get(port, "/api/health").result_int() == 200;
  } catch (const std::exception&) {
    return false;
  }
}

struct Timing {
  double to_window_ms = 0;
  double to_first_frame_ms = 0;
  double to_grid_ms = 0;
};

// Starts a program, waits for its window (then `with_the_window`), for
// something drawn in it and for the grid (then `with_the_grid`), and has it
// closed again. Nothing when it failed (said on standard error).
std::optional<Timing> time_start(
    XvfbDisplay& display, const std::string& name,
    const std::function<std::unique_ptr<ChildProcess>()>& start,
    const std::function<void(XWindow)>& with_the_window, const std::function<void(XWindow)>& with_the_grid) {
  auto begin = Clock::now();
  std::unique_ptr<ChildProcess> program = start();
  std::optional<XWindow> window = display.wait_for_shown_window({}, 30s);
  if (!window) {
    std::fprintf(stderr, "%s: no window\n%s", name.c_str(), program->err().c_str());
    return std::nullopt;
  }
  Timing timing{.to_window_ms = ms(Clock::now() - begin)};
  with_the_window(*window);
  bool drawn = false;
  if (!trovella::testing::wait_until(
          [&] {
            std::size_t cards = display.pixels_of(*window, kCard, kGrid);
            if (!drawn && display.colours(*window, kGrid).size() >= 3) {
              drawn = true;
              timing.to_first_frame_ms = ms(Clock::now() - begin);
            }
            return cards >= kCardsDrawn;
          },
          30s)) {
    std::fprintf(stderr, "%s: the movie grid did not appear\n", name.c_str());
    return std::nullopt;
  }
  timing.to_grid_ms = ms(Clock::now() - begin);
  if (!drawn) timing.to_first_frame_ms = timing.to_grid_ms;
  with_the_grid(*window);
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
                        backend_dir = dir / "trvl-backend", floor_dir = dir / "floor-backend";
  std::filesystem::create_directories(floor_dir);
  std::filesystem::copy_file(TROVELLA_BACKEND_IMAGE, floor_dir / "backend");

  // The library, and settings for it beside both backends.
  ChildProcess samples(TROVELLA_SAMPLE_SERVERS,
                       {"--movies", std::to_string(kMovies), "--files", (dir / "media").string(),
                        "--backend-config", (floor_dir / "config.json").string(), "--destination",
                        (dir / "drive").string()},
                       dir / "samples");
  if (!trovella::testing::wait_until([&] { return samples.out().find("Ready\n") != std::string::npos; }, 20s)) {
    std::fprintf(stderr, "the sample servers did not start\n%s", samples.err().c_str());
    return 1;
  }
  // trovella's backend keeps its settings in the user's settings folder; the
  // floor's, started alone, beside itself.
  std::filesystem::path trovella_settings = trovella_home / ".config" / "trovella";
  std::filesystem::create_directories(trovella_settings);
  std::filesystem::copy_file(floor_dir / "config.json", trovella_settings / "config.json");

  // The floor runs in this machine's network, and trovella with it: the
  // sample servers listen there.
  if (!trovella::shell::testing::port_7842_is_free()) {
    std::fprintf(stderr, "port 7842 is taken: trovella cannot start here now\n");
    return 1;
  }
  int started = 0;
  auto start_trovella = [&] {
    return trovella::shell::testing::start_trovella(TROVELLA_SHELL_EXE, display, trovella_home, backend_dir,
                                                    dir / ("trovella" + std::to_string(++started)),
                                                    {.network = trovella::shell::testing::Network::machine});
  };
  std::unique_ptr<ChildProcess> floor_backend;
  std::uint16_t floor_port = 0;
  // A backend of the floor's own, its lists not yet fetched, as trovella's.
  auto start_floor_backend = [&] {
    floor_backend.reset();
    floor_port = trovella::testing::free_port();
    floor_backend = std::make_unique<ChildProcess>(floor_dir / "backend",
                                                   std::vector<std::string>{"--port", std::to_string(floor_port)},
                                                   floor_dir / ("run" + std::to_string(++started)));
    return trovella::testing::wait_until([&] { return answers_health(floor_port); }, 10s);
  };
  auto start_floor = [&] {
    return std::make_unique<ChildProcess>(
        "/usr/bin/env",
        std::vector<std::string>{"-u", "WAYLAND_DISPLAY", "-u", "XDG_CACHE_HOME", "-u", "XDG_CONFIG_HOME",
                                 "-u", "XDG_DATA_HOME", "HOME=" + floor_home.string(),
                                 "DISPLAY=" + display.name(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                                 "WEBKIT_DISABLE_COMPOSITING_MODE=1", TROVELLA_MINIBROWSER, "--full-screen",
                                 "http://127.0.0.1:" + std::to_string(floor_port) + "/"},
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

  std::vector<Timing> trovella_runs, floor_runs;
  for (int run = -1; run < runs; ++run) {
    // Turns alternate who goes first; run -1 warms up.
    for (int turn = 0; turn < 2; ++turn) {
      if ((run + turn) % 2 == 0) {
        std::optional<Timing> timing =
            time_start(display, "trovella", start_trovella, [](XWindow) {}, start_a_second);
        if (!timing || second_start_failed) return 1;
        if (run >= 0) trovella_runs.push_back(*timing);
      } else {
        if (!start_floor_backend()) {
          std::fprintf(stderr, "the floor's backend did not start\n%s", floor_backend->err().c_str());
          return 1;
        }
        // Its window as large as trovella's, so that both paint as much. It
        // shows long before the web engine has drawn anything.
        std::optional<Timing> timing = time_start(
            display, "MiniBrowser", start_floor, [&](XWindow window) { display.resize(window, 1400, 900); },
            [](XWindow) {});
        if (!timing) return 1;
        if (run >= 0) floor_runs.push_back(*timing);
      }
    }
  }
  second_start_ms.erase(second_start_ms.begin());  // the warm-up's

  auto median_of = [](const std::vector<Timing>& timings, double Timing::*figure) {
    std::vector<double> values;
    for (const Timing& timing : timings) values.push_back(timing.*figure);
    return median(values);
  };
  double trovella_grid = median_of(trovella_runs, &Timing::to_grid_ms);
  double floor_grid = median_of(floor_runs, &Timing::to_grid_ms);
  double ratio = trovella_grid / floor_grid;
  double size_mb = static_cast<double>(std::filesystem::file_size(TROVELLA_SHELL_EXE)) / 1e6;
  std::printf("over %d runs each, medians:                     trovella   MiniBrowser\n", runs);
  std::printf("  start to window shown:                       %7.1f ms  %7.1f ms\n",
              median_of(trovella_runs, &Timing::to_window_ms), median_of(floor_runs, &Timing::to_window_ms));
  std::printf("  start to the first frame of the page:        %7.1f ms  %7.1f ms\n",
              median_of(trovella_runs, &Timing::to_first_frame_ms),
              median_of(floor_runs, &Timing::to_first_frame_ms));
  std::printf("  start to the first frame with the grid:      %7.1f ms  %7.1f ms\n", trovella_grid, floor_grid);
  std::printf("trovella / floor, to the grid:                 %5.2f (goal <= %.1f)\n", ratio, kFloorRatioGoal);
  std::printf("second start, handed over and ended:  median %7.1f ms (goal < %.0f ms)\n", median(second_start_ms),
              kSecondStartGoalMs);
  std::printf("trovella executable size:                      %5.2f MB (goal < %.0f MB)\n", size_mb, kSizeGoalMb);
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
