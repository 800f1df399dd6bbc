/*
 * Puts the number and the platform category's message together: code 2 gives "[Errno 2] " and its
 * text.
 */
#include "testing/system.hpp"

#include "platform/system_error_category.hpp"

#include <fmt/format.h>

#include <system_error>

namespace trovella::testing {

std::string os_failure(int code) {
  return fmt::format("[Errno {}] {}", code, platform::system_error_category().message(code));
}

}  // namespace trovella::testing
