// How soon the backend answers its health route after it is started, how
// much memory it holds when idle, and how big the stripped executable (the
// one the desktop program carries, web UI inside) is.
//
//   backend_startup [runs]     (default 21 runs; prints the medians)
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using trovella::testing::ChildProcess;

template <class T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool healthy(std::uint16_t port) {
  try {
    return trovella::testing::get(port, "/api/health").result_int() == 200;
  } catch (const std::exception&) {
    return false;  // not listening yet
  }
}

// Resident memory in KiB, from the kernel's account of the process.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::stoi(argv[1]) : 21;
  trovella::testing::TempDir dir;
  std::filesystem::path backend = dir / "backend";
  std::filesystem::copy_file(TROVELLA_BACKEND_IMAGE, backend);

  std::vector<double> start_ms;
  std::vector<long> idle_kib;
  for (int run = 0; run < runs; ++run) {
    std::uint16_t port = trovella::testing::free_port();
    auto start = Clock::now();
    ChildProcess child(backend, {"--port", std::to_string(port)}, dir / "run");
    while (!healthy(port)) {
      if (child.wait(std::chrono::milliseconds(0))) {
        std::fprintf(stderr, "run %d: the backend ended\n%s", run, child.err().c_str());
        return 1;
      }
      if (Clock::now() - start > std::chrono::seconds(10)) {
        std::fprintf(stderr, "run %d: no answer within 10 s\n", run);
        return 1;
      }
    }
    start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    idle_kib.push_back(resident_kib(child.pid()));
    child.stop();
  }

  std::printf("backend start to first 200 on /api/health: median %6.1f ms over %d runs (goal < 50 ms)\n",
              median(start_ms), runs);
  std::printf("backend resident memory when idle:          median %6.1f MB (goal < 20 MB)\n",
              static_cast<double>(median(idle_kib)) / 1024.0);
  std::printf("stripped backend executable, UI inside:            %6.2f MB (goal < 10 MB)\n",
              static_cast<double>(std::filesystem::file_size(backend)) / 1e6);
  return 0;
}
