#include "platform/process.hpp"

#include <boost/asio/signal_set.hpp>

#include <malloc.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace trovella::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return {argv + std::min(argc, 1), argv + argc};
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void tune_memory_allocator(char** argv) {
  constexpr const char* kTunables = "GLIBC_TUNABLES";
  // In secure execution glibc drops the tunables, and a new start would
  // find them missing again.
  if (std::getenv(kTunables) != nullptr || ::getauxval(AT_SECURE) != 0) return;
  // Started by its own name, not by /proc/self/exe, so that the process keeps
  // its name in process lists.
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || ::setenv(kTunables, "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1", 1) != 0) return;
  ::execv(self.c_str(), argv);
  ::unsetenv(kTunables);
}

void release_free_memory() { ::malloc_trim(0); }

struct StopRequests::State {
  boost::asio::signal_set signals;
};

StopRequests::StopRequests(boost::asio::io_context& loop, std::function<void()> stop)
    : state_(new State{boost::asio::signal_set(loop, SIGINT, SIGTERM)}) {
  state_->signals.async_wait(
      [stop = std::move(stop)](const boost::system::error_code& ec, int) {
        if (!ec) stop();
      });
}

StopRequests::~StopRequests() = default;

}  // namespace trovella::platform
