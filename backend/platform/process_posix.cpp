#include "platform/process.hpp"

#include <sys/resource.h>

#include <csignal>

namespace trovella::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace trovella::platform
