// How long `trovella` takes from its start to its window showing the web UI,
// under Xvfb, and how big the program is.
//
//   shell_startup [runs]     (default 7 runs; prints the medians)
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"
#include "testing/xvfb_display.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using trovella::shell::testing::XvfbDisplay;
using Clock = std::chrono::steady_clock;

double median_ms(std::vector<Clock::duration> times) {
  std::sort(times.begin(), times.end());
  auto middle = times[times.size() / 2];
  if (times.size() % 2 == 0) middle = (middle + times[times.size() / 2 - 1]) / 2;
  return std::chrono::duration<double, std::milli>(middle).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::stoi(argv[1]) : 7;
  trovella::testing::TempDir dir;
  XvfbDisplay display(dir / "xvfb");
  // One home for all runs, as for a user: the web view's cache is warm after
  // the first start.
  std::filesystem::path home = dir / "home", backend_dir = dir / "trvl-backend";

  std::vector<Clock::duration> to_window, to_ui;
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    auto trovella = trovella::shell::testing::start_trovella(
        TROVELLA_SHELL_EXE, display, home, backend_dir, dir / ("run" + std::to_string(run)));
    auto window = display.wait_for_shown_window("Trovella", 30s);
    if (!window) {
      std::fprintf(stderr, "run %d: no window\n%s", run, trovella->err().c_str());
      return 1;
    }
    to_window.push_back(Clock::now() - start);
    // Drawn by the web UI: more than the few colours of a blank page.
    if (!trovella::shell::testing::wait_until([&] { return display.colours(*window).size() >= 8; }, 30s)) {
      std::fprintf(stderr, "run %d: the web UI did not appear\n", run);
      return 1;
    }
    to_ui.push_back(Clock::now() - start);
    display.request_close(*window);
    if (trovella->wait(30s) != 0) {
      std::fprintf(stderr, "run %d: trovella did not end cleanly\n%s", run, trovella->err().c_str());
      return 1;
    }
  }

  double size_mb = static_cast<double>(std::filesystem::file_size(TROVELLA_SHELL_EXE)) / 1e6;
  std::printf("trovella start to window shown:        median %7.1f ms over %d runs\n",
              median_ms(to_window), runs);
  std::printf("trovella start to window with the UI:  median %7.1f ms over %d runs (goal < 1000 ms)\n",
              median_ms(to_ui), runs);
  std::printf("trovella executable size:              %7.2f MB (goal < 15 MB)\n", size_mb);
  return 0;
}
