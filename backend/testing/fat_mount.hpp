// A FAT file system, as removable drives carry (FAT32 or exFAT: no extended
// attributes, no links), made in an image file and mounted for one test.
// The kernel may lack a FAT driver, so the image is mounted through FUSE
// (fusefat; exfat-fuse over a loop device). That needs root, /dev/fuse and
// the tools scripts/setup.sh installs; without them `mounted()` is false and
// `why_not()` tells the test's skip message why.
#ifndef TROVELLA_TESTING_FAT_MOUNT_HPP
#define TROVELLA_TESTING_FAT_MOUNT_HPP

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::testing {

class FatMount {
 public:
  enum class Kind { fat32, exfat };

  // Creates the folder `at` and mounts there a new file system of
  // `size_bytes` (at least 64 MiB for FAT32), its image beside the folder.
  FatMount(Kind kind, std::filesystem::path at, std::size_t size_bytes);
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;
  ~FatMount();

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Runs a tool and gives its standard output, or notes why it failed.
  std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& args);

  std::filesystem::path path_;
  std::filesystem::path image_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string why_not_;
};

inline const char* kind_name(FatMount::Kind kind) {
  return kind == FatMount::Kind::fat32 ? "FAT32" : "exFAT";
}

}  // namespace trovella::testing

#endif
