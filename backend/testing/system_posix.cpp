/*
 * Makes and recognises symbolic links through std::filesystem. A link that cannot be made gives
 * false, and so does asking about a missing path.
 */
#include "testing/system.hpp"

namespace trovella::testing {

bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

bool is_link(const std::filesystem::path& path) { return std::filesystem::is_symlink(path); }

}  // namespace trovella::testing
