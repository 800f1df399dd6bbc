// The lines of /proc/self/mountinfo, one per mount, in the kernel's order.
#ifndef TROVELLA_PLATFORM_MOUNTINFO_LINUX_HPP
#define TROVELLA_PLATFORM_MOUNTINFO_LINUX_HPP

#include <string>
#include <string_view>
#include <vector>

namespace trovella::platform {

struct MountEntry {
  std::string device;  // "major:minor"
  std::string root;    // the folder of the file system mounted there ("/" for all of it)
  std::string mount_point;
  std::string fs_type;  // with the subtype of FUSE file systems: "fuse.sshfs"
  std::string source;   // "/dev/sdb1", "tmpfs", "server:/share"
  bool read_only = false;
};

// Lines that do not have the kernel's form are skipped. Octal escapes
// ("\040" for a space) are undone.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

}  // namespace trovella::platform

#endif
