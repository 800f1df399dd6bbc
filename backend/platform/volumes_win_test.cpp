/*
 * Checks the anchor rule on text alone, then the space query against the real machine. The second
 * test needs a C: drive, no Q: drive and none of the made-up folders.
 */
#include "platform/volumes_win.hpp"

#include "platform/volumes.hpp"

#include <gtest/gtest.h>

namespace trovella::platform {
namespace {

TEST(VolumeAnchor, WindowsRules) {
  const std::pair<std::wstring_view, std::wstring_view> cases[] = {
      {L"D:\\Films", L"D:\\"},
      {L"D:/Films", L"D:\\"},
      {L"d:\\", L"d:\\"},
      {L"D:Films", L"D:"},
      {L"D:", L"D:"},
      {L"\\\\server\\share\\Films\\x", L"\\\\server\\share\\"},
      {L"//server/share", L"\\\\server\\share\\"},
      {L"\\Films", L"\\"},
      {L"/Films", L"\\"},
      {L"Films\\x", L""},
      {L"", L""},
  };
  // Forward slashes come back as backslashes, while the case of the drive letter is kept, as "d:\"
  // shows.
  for (auto [path, anchor] : cases)
    EXPECT_EQ(volume_anchor(path), anchor) << std::filesystem::path(path).string();
}

TEST(VolumeSpace, AFolderNotYetMadeReportsItsDrive) {
  VolumeSpace drive = volume_space(L"C:\\");
  EXPECT_GT(drive.total_bytes, 0);
  // Only the totals are compared, since free space can change between the two calls.
  EXPECT_EQ(volume_space(L"C:\\No such folder\\deeper").total_bytes, drive.total_bytes);
  for (std::wstring_view missing : {L"Q:\\Films", L"no-such-relative-folder", L""}) {
    try {
      volume_space(std::filesystem::path(missing));
      // Reached only when no exception came; the three paths stand for a missing drive, a missing
      // relative folder and empty text.
      ADD_FAILURE() << "figures for " << std::filesystem::path(missing).string();
    } catch (const std::filesystem::filesystem_error& e) {
      EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
  }
}

}  // namespace
}  // namespace trovella::platform
