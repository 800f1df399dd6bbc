#include "platform/process.hpp"

#include <csignal>

namespace trovella::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace trovella::platform
