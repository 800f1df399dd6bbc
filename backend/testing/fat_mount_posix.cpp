/*
 * Makes an image file, formats it and mounts it with external tools, and undoes this in reverse
 * order on destruction. Each tool goes through run(), whose first failure ends the set-up and
 * leaves its reason in why_not_.
 */
#include "testing/fat_mount.hpp"

#include "testing/system_tools.hpp"
#include "testing/temp_dir.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace trovella::testing {

FatMount::FatMount(Kind kind, std::filesystem::path at, std::size_t size_bytes)
    : path_(std::move(at)), image_(path_.string() + ".img") {
  std::filesystem::create_directories(path_);
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not_ = "mounting a FAT image through FUSE needs root and /dev/fuse";
    return;
  }
  write_file(image_, "");
  std::filesystem::resize_file(image_, size_bytes);
  if (kind == Kind::fat32) {
    mounted_ = run("mkfs.vfat", {"-F", "32", image_.string()}) &&
               run("fusefat", {"-o", "rw+", image_.string(), path_.string()});
    return;
  }
  if (!run("mkfs.exfat", {image_.string()})) return;
  // exfat-fuse takes a block device only.
  std::optional<std::string> device = run("losetup", {"-f", "--show", image_.string()});
  if (!device) return;
  // The tool prints the device's path and a line end, which is cut off. Kept before mounting, so
  // that the destructor detaches the device even when the mount fails.
  loop_device_ = device->substr(0, device->find('\n'));
  mounted_ = run("mount.exfat-fuse", {loop_device_, path_.string()}).has_value();
}

FatMount::~FatMount() {
  // A busy mount is tried again for about five seconds (100 times 50 ms). This comes first because
  // the mount uses the loop device, and that the image.
  if (mounted_) {
    // The FUSE process writes what it holds back to the image and ends.
    for (int attempt = 0; attempt < 100 && ::umount2(path_.c_str(), 0) != 0; ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!loop_device_.empty()) run("losetup", {"-d", loop_device_});
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(image_, ignored);
}

std::optional<std::string> FatMount::run(const std::string& tool,
                                         const std::vector<std::string>& args) {
  ToolRun done = run_tool(tool, args, path_.string() + "." + tool);
  if (!done.out) why_not_ = done.why_not;
  return done.out;
}

}  // namespace trovella::testing
