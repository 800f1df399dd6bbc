#include "testing/system.hpp"

#include <windows.h>

namespace trovella::testing {

bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (std::filesystem::is_directory(target, ec)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0;
}

}  // namespace trovella::testing
