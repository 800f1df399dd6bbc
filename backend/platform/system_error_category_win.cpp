/*
 * Supplies the error category that turns Windows error codes into the system's own message text,
 * converted to UTF-8.
 */
#include "platform/system_error_category.hpp"

#include "platform/utf8_paths.hpp"

#include <windows.h>

#include <memory>
#include <string>

namespace trovella::platform {

namespace {

class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "system"; }

  // The system's text in the user's language, as FormatMessageW gives it,
  // without its line end.
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW allocates this buffer itself, so LocalFree has to release it; on failure
    // `text` stays null and the deleter does not run.
    std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(text, &::LocalFree);
    if (length == 0) return "Unknown error " + std::to_string(code);
    std::wstring_view message(text, length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
      message.remove_suffix(1);
    return utf8_from_path(std::filesystem::path(message));
  }
};

}  // namespace

const std::error_category& system_error_category() {
  // Error categories compare equal by address, so every caller must get this one object; it is
  // built on first use, also when threads race.
  static const WindowsErrorCategory category;
  return category;
}

}  // namespace trovella::platform
