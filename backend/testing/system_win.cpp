/*
 * Makes links with the Win32 call and recognises them by the reparse-point attribute, which is
 * read from the link itself, not from its target.
 */
#include "testing/system.hpp"

#include <windows.h>

namespace trovella::testing {

bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Windows keeps file and folder links apart; a target that does not exist gets a file link.
  if (std::filesystem::is_directory(target, ec)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  // Wine answers that it made the link and makes nothing.
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 && is_link(link);
}

bool is_link(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace trovella::testing
