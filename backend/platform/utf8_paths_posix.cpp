/*
 * On POSIX a path's native text is its bytes, so both conversions and the case fold change
 * nothing.
 */
#include "platform/utf8_paths.hpp"

namespace trovella::platform {

std::filesystem::path path_from_utf8(std::string_view text) { return std::string(text); }

std::string utf8_from_path(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path fold_name_case(const std::filesystem::path& path) { return path; }

}  // namespace trovella::platform
