/*
 * Converts between UTF-8 text and the UTF-16 that Windows paths hold, and folds names to upper
 * case so that spellings differing in case compare equal. Both conversions call the system twice,
 * first for the length and then to fill a string of that size.
 */
#include "platform/utf8_paths.hpp"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace trovella::platform {

namespace {

// The Windows calls take lengths as int; a plain cast of a larger size could turn negative, and -1
// would mean text that ends in a null.
int checked_length(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("path text too long");
  return static_cast<int>(length);
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  // The system call rejects a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  int length = checked_length(text.size());
  std::wstring wide(static_cast<std::size_t>(
                        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)),
                    L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
  return std::filesystem::path(std::move(wide));
}

std::string utf8_from_path(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  int length = checked_length(wide.size());
  std::string text(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length,
                                                                  nullptr, 0, nullptr, nullptr)),
                   '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
  return text;
}

std::filesystem::path fold_name_case(const std::filesystem::path& path) {
  std::wstring folded = path.native();
  // The invariant locale keeps the result independent of the user's language settings.
  if (!folded.empty())
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                    checked_length(folded.size()), folded.data(), checked_length(folded.size()),
                    nullptr, nullptr, 0);
  return folded;
}

}  // namespace trovella::platform
