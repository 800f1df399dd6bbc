// A small tmpfs mounted for one test, to meet real "disk full" and
// "read-only file system" failures. Mounting needs the right to mount (root
// in the test container); without it `mounted()` is false and the test
// skips.
#ifndef TROVELLA_TESTING_TMPFS_MOUNT_HPP
#define TROVELLA_TESTING_TMPFS_MOUNT_HPP

#include <cstddef>
#include <filesystem>

namespace trovella::testing {

class TmpfsMount {
 public:
  // Creates the folder `at` and mounts a tmpfs of `size_bytes` there.
  TmpfsMount(std::filesystem::path at, std::size_t size_bytes);
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  ~TmpfsMount();

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }
  // Makes the file system read-only; throws std::system_error.
  void remount_read_only();

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace trovella::testing

#endif
