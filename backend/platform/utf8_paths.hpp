// The one crossing between the backend's text, always UTF-8, and the file
// system's paths: UTF-16 on Windows, bytes taken as UTF-8 elsewhere. Every
// path that comes from or goes to text (requests, answers, settings, log
// lines, messages) crosses here.
#ifndef TROVELLA_PLATFORM_UTF8_PATHS_HPP
#define TROVELLA_PLATFORM_UTF8_PATHS_HPP

#include <filesystem>
#include <string>
#include <string_view>

namespace trovella::platform {

// Bytes that are not UTF-8 become U+FFFD on Windows, which names no file of
// theirs; elsewhere they pass through as the file system takes any bytes.
std::filesystem::path path_from_utf8(std::string_view text);

std::string utf8_from_path(const std::filesystem::path& path);

// `path` as it compares with other spellings of the same file: upper-cased
// on Windows, whose names ignore letter case; unchanged elsewhere.
std::filesystem::path fold_name_case(const std::filesystem::path& path);

}  // namespace trovella::platform

#endif
