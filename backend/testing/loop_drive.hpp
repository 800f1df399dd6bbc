// An ext4 file system in an image file, on a loop device and mounted by the
// kernel for one test: a drive of the test's own. Its device is entered in
// udev's database (udevadm test), so that /dev/disk/by-label and UDisks2
// know it, as they know a plugged-in drive. Needs root, loop devices and the
// tools scripts/setup.sh installs; without them `mounted()` is false and
// `why_not()` says why. POSIX only.
#ifndef TROVELLA_TESTING_LOOP_DRIVE_HPP
#define TROVELLA_TESTING_LOOP_DRIVE_HPP

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::testing {

class LoopDrive {
 public:
  // Creates the folder `at` and mounts there a new file system of
  // `size_bytes` labelled `label`, its image beside the folder.
  LoopDrive(std::filesystem::path at, std::size_t size_bytes, const std::string& label);
  LoopDrive(const LoopDrive&) = delete;
  LoopDrive& operator=(const LoopDrive&) = delete;
  ~LoopDrive();

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }
  // "/dev/loopN".
  const std::string& device() const { return device_; }
  // Whether udev's database has its device (so UDisks2 can know it).
  bool known_to_udev() const { return in_udev_; }
  // Whether something is mounted at path() now.
  bool still_mounted() const;

 private:
  std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& args);

  std::filesystem::path path_;
  std::filesystem::path image_;
  std::string device_;
  bool mounted_ = false;
  bool in_udev_ = false;
  std::string why_not_;
};

}  // namespace trovella::testing

#endif
