/*
 * Mounts a tmpfs limited to the given number of bytes. A refused mount only leaves mounted_ false,
 * while a refused remount throws with errno.
 */
#include "testing/tmpfs_mount.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace trovella::testing {

TmpfsMount::TmpfsMount(std::filesystem::path at, std::size_t size_bytes) : path_(std::move(at)) {
  std::filesystem::create_directories(path_);
  std::string options = "size=" + std::to_string(size_bytes);
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH takes the mount out of the tree at once, even while files on it are open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void TmpfsMount::remount_read_only() {
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    throw std::system_error(errno, std::generic_category(), "remount " + path_.string());
}

}  // namespace trovella::testing
