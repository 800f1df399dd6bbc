#include "testing/tmpfs_mount.hpp"

#include <system_error>

namespace trovella::testing {

// Windows has no tmpfs and Wine mounts nothing: tests that need a small
// drive of their own skip.
TmpfsMount::TmpfsMount(std::filesystem::path at, std::size_t) : path_(std::move(at)) {
  std::filesystem::create_directories(path_);
}

TmpfsMount::~TmpfsMount() = default;

void TmpfsMount::remount_read_only() {
  throw std::system_error(std::make_error_code(std::errc::function_not_supported), "remount");
}

}  // namespace trovella::testing
