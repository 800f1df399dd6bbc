// Helpers shared by the Windows implementations of the platform layer.
#ifndef TROVELLA_PLATFORM_WINDOWS_HANDLE_HPP
#define TROVELLA_PLATFORM_WINDOWS_HANDLE_HPP

#include "system_error_category.hpp"
#include "utf8_paths.hpp"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace trovella::platform::windows {

// The failure that GetLastError() names, with the file it concerns.
[[noreturn]] inline void throw_last_error(const std::string& what, const std::filesystem::path& path) {
  throw std::filesystem::filesystem_error(
      what, path, std::error_code(static_cast<int>(::GetLastError()), system_error_category()));
}

// The failure that `error` (a GetLastError() code) names, where no file is concerned.
[[noreturn]] inline void throw_system_error(DWORD error = ::GetLastError()) {
  throw std::system_error(static_cast<int>(error), system_error_category());
}

// Owns a handle of the kernel; closes it on every path.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~Handle() { close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now so that a failing close is seen; false when it failed.
  bool close() {
    if (!valid()) return true;
    return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

inline void write_all(HANDLE file, std::string_view content, const std::filesystem::path& path) {
  while (!content.empty()) {
    DWORD written = 0;
    auto piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    if (!::WriteFile(file, content.data(), piece, &written, nullptr))
      throw_last_error("cannot write", path);
    content.remove_prefix(written);
  }
}

// A file opened for reading, links followed; sharing with writers and
// deleters so that nobody is locked out while we read.
inline HANDLE open_for_reading(const std::filesystem::path& path, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The command line that the C runtime of the started program splits back
// into `program` and `args` (UTF-8): each quoted when needed, backslashes
// doubled only before a quote.
inline std::wstring command_line(const std::filesystem::path& program, std::span<const std::string> args) {
  std::wstring line;
  auto append = [&line](const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += argument;
      return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
  };
  append(program.native());
  for (const std::string& arg : args) append(path_from_utf8(arg).native());
  return line;
}

}  // namespace trovella::platform::windows

#endif
