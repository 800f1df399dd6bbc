/*
 * Gives a test a real drive: the constructor makes an ext4 image, attaches it to a loop device,
 * mounts it and enters it with udev, giving up at the first step before or at the mount that
 * fails. The members filled so far tell the destructor what there is to undo, which it does in
 * reverse order.
 */
#include "testing/loop_drive.hpp"

#include "testing/system_tools.hpp"
#include "testing/temp_dir.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace trovella::testing {

namespace {

std::filesystem::path sys_block(const std::string& device) {
  return std::filesystem::path("/sys/class/block") / std::filesystem::path(device).filename();
}

}  // namespace

LoopDrive::LoopDrive(std::filesystem::path at, std::size_t size_bytes, const std::string& label)
    : path_(std::move(at)), image_(path_.string() + ".img") {
  std::filesystem::create_directories(path_);
  if (::geteuid() != 0 || !std::filesystem::exists("/dev/loop-control")) {
    why_not_ = "a loop device needs root and /dev/loop-control";
    return;
  }
  write_file(image_, "");
  std::filesystem::resize_file(image_, size_bytes);
  if (!run("mkfs.ext4", {"-q", "-L", label, image_.string()})) return;
  std::optional<std::string> device = run("losetup", {"-f", "--show", image_.string()});
  if (!device) return;
  // losetup ends its answer with a line break, as in "/dev/loop3\n". device_ is set before the
  // mount, so the destructor detaches the device even when mounting fails.
  device_ = device->substr(0, device->find('\n'));
  if (::mount(device_.c_str(), path_.c_str(), "ext4", 0, nullptr) != 0) {
    why_not_ = "cannot mount " + device_;
    return;
  }
  mounted_ = true;
  // What udevd does when a drive is plugged in, done once without it.
  in_udev_ = run("udevadm", {"test", "--action=add", sys_block(device_).string()}).has_value();
}

LoopDrive::~LoopDrive() {
  // MNT_DETACH takes the mount out of the tree even while files on it are open.
  if (still_mounted()) ::umount2(path_.c_str(), MNT_DETACH);
  if (in_udev_) run("udevadm", {"test", "--action=remove", sys_block(device_).string()});
  if (!device_.empty()) run("losetup", {"-d", device_});
  std::error_code ignored;
  std::filesystem::remove(image_, ignored);
}

bool LoopDrive::still_mounted() const {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  // The spaces on both sides keep /tmp/a from matching a mount at /tmp/ab.
  while (std::getline(mounts, line))
    if (line.find(" " + path_.string() + " ") != std::string::npos) return true;
  return false;
}

std::optional<std::string> LoopDrive::run(const std::string& tool, const std::vector<std::string>& args) {
  ToolRun done = run_tool(tool, args, path_.string() + "." + tool);
  if (!done.out) why_not_ = done.why_not;
  return done.out;
}

}  // namespace trovella::testing
