#include "testing/system.hpp"

#include <fmt/format.h>

#include <system_error>

namespace trovella::testing {

std::string os_failure(int code) {
  return fmt::format("[Errno {}] {}", code, std::system_category().message(code));
}

}  // namespace trovella::testing
