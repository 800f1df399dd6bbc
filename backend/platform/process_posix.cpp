#include "platform/process.hpp"

#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace trovella::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void prefer_huge_pages(char** argv) {
  constexpr const char* kTunables = "GLIBC_TUNABLES";
  // In secure execution glibc drops the tunables, and a new start would
  // find them missing again.
  if (std::getenv(kTunables) != nullptr || ::getauxval(AT_SECURE) != 0) return;
  std::string mode;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
  if (mode.empty() || mode.find("[never]") != std::string::npos) return;
  // Started by its own name, not by /proc/self/exe, so that the process keeps
  // its name in process lists.
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || ::setenv(kTunables, "glibc.malloc.hugetlb=1", 1) != 0) return;
  ::execv(self.c_str(), argv);
  ::unsetenv(kTunables);
}

}  // namespace trovella::platform
