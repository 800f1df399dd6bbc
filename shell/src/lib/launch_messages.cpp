/*
 * Builds the failure page's texts from an exception, a program path or a port. Both exception
 * messages go through error_text, which gives operating-system errors one form whatever text the
 * exception added; paths go through debug_quoted, so control characters show up as escapes.
 */
#include "lib/launch_messages.hpp"

#include "backend/platform/system_error_category.hpp"
#include "backend/platform/utf8_paths.hpp"

#include <fmt/format.h>

#include <system_error>

namespace trovella::shell {

namespace {

// An operating-system error as its message and number, e.g. "Not a directory
// (os error 20)"; any other failure as its own text.
std::string error_text(const std::exception& error) {
  if (const auto* system_error = dynamic_cast<const std::system_error*>(&error)) {
    const std::error_code& code = system_error->code();
    // code.message() is used here because what() may carry extra context. Codes of other
    // categories fall through to what(), since their numbers are not system error numbers.
    if (code.category() == std::generic_category() || code.category() == std::system_category() ||
        code.category() == trovella::platform::system_error_category())
      return fmt::format("{} (os error {})", code.message(), code.value());
  }
  return error.what();
}

std::string debug_quoted(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    switch (c) {
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      case '\0': result += "\\0"; break;
      default:
        // Without the cast, a signed char would make UTF-8 bytes negative, and they would count as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          result += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        else
          result += c;
    }
  }
  return result + '"';
}

}  // namespace

std::string extraction_failed_message(const std::exception& error) {
  return "Failed to extract backend: " + error_text(error);
}

std::string launch_failed_message(const std::filesystem::path& program, const std::exception& error) {
  return "Could not launch backend at " + debug_quoted(trovella::platform::utf8_from_path(program)) +
         ": " + error_text(error);
}

std::string not_ready_message(std::uint16_t port) {
  return fmt::format("Backend failed to start. Check that port {} is free.", port);
}

}  // namespace trovella::shell
