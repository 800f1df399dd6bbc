/*
 * Feeds the parser five lines, one of them malformed and the last without a line feed, and checks
 * the entries that come back.
 */
#include "platform/mountinfo_linux.hpp"

#include <gtest/gtest.h>

namespace trovella::platform {
namespace {

TEST(Mountinfo, ReadsTheKernelsLines) {
  std::vector<MountEntry> entries = parse_mountinfo(
      "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
      "61 32 8:17 / /media/anna/My\\040Drive rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw,uid=1000\n"
      "62 32 0:52 /@home /home ro,relatime - btrfs /dev/sda2 rw\n"
      "not a line of the kernel's\n"
      "63 32 0:53 / /mnt/a\\134b rw - fuse.sshfs anna@host:/media rw");
  // Stops the test here on a wrong count, as the indexes below would run past the end. The
  // malformed line leaves no gap: entries[3] is the fifth line.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].mount_point, "/");
  EXPECT_EQ(entries[0].fs_type, "ext4");
  EXPECT_FALSE(entries[0].read_only);
  EXPECT_EQ(entries[1].device, "8:17");
  EXPECT_EQ(entries[1].mount_point, "/media/anna/My Drive") << "escapes undone";
  EXPECT_EQ(entries[1].source, "/dev/sdb1") << "after the optional fields";
  EXPECT_EQ(entries[2].root, "/@home");
  EXPECT_TRUE(entries[2].read_only);
  // Octal 134 is 64 + 24 + 4 = 92, the backslash.
  EXPECT_EQ(entries[3].mount_point, "/mnt/a\\b");
  EXPECT_EQ(entries[3].fs_type, "fuse.sshfs");
}

}  // namespace
}  // namespace trovella::platform
