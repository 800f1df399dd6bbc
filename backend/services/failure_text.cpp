/*
 * Turns a captured exception into display text by rethrowing it and letting the first matching
 * handler format it.
 */
#include "services/failure_text.hpp"

#include "platform/utf8_paths.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace trovella::services {

std::string failure_text(std::exception_ptr failure) {
  try {
    // filesystem_error derives from system_error, so its handler has to come first or the path
    // would be lost.
    std::rethrow_exception(failure);
  } catch (const std::filesystem::filesystem_error& e) {
    std::string text = fmt::format("[Errno {}] {}", e.code().value(), e.code().message());
    if (!e.path1().empty()) text += fmt::format(": '{}'", platform::utf8_from_path(e.path1()));
    return text;
  } catch (const std::system_error& e) {
    return fmt::format("[Errno {}] {}", e.code().value(), e.code().message());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

}  // namespace trovella::services
