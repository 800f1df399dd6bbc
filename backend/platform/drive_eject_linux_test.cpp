// Ejecting through a real udisksd, on a system bus of the test's own, of a
// drive of the test's own: an ext4 image on a loop device. A loop device sits
// on no drive that could be powered off, so what is tried is the unmount,
// its refusal while a file is open, and the words when UDisks2 is missing.
// After an unmount udisksd waits for udev to report the change; without
// udevd running (as on a build machine) it waits its whole 20 s first.
#include "platform/drive_eject.hpp"

#include "testing/loop_drive.hpp"
#include "testing/private_bus.hpp"
#include "testing/system_tools.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

namespace trovella::platform {
namespace {

using Status = EjectOutcome::Status;

TEST(DriveEject, UnmountsThroughUDisks2UnlessTheDriveIsInUse) {
  testing::TempDir dir;
  testing::LoopDrive drive(dir / "drive", 32 * 1024 * 1024, "TROVELLA");
  if (!drive.mounted()) GTEST_SKIP() << drive.why_not();
  if (!drive.known_to_udev()) GTEST_SKIP() << "udev's database does not know the drive: " << drive.why_not();
  std::filesystem::path udisksd = testing::find_tool("udisksd");
  if (udisksd.empty()) GTEST_SKIP() << "udisksd is not installed (scripts/setup.sh installs udisks2)";
  testing::PrivateBus bus(testing::PrivateBus::Kind::system, dir / "bus");
  ASSERT_TRUE(bus.running()) << bus.why_not();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  struct Unset {
    ~Unset() { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }
  } unset;

  EjectOutcome missing = eject_drive(drive.path());
  EXPECT_EQ(missing.status, Status::failed);
  EXPECT_EQ(missing.message, "UDisks2 does not run on this system (the udisks2 package provides it)");

  ASSERT_TRUE(bus.start_service(udisksd, {}, "org.freedesktop.UDisks2"));
  {
    std::ofstream open_file(drive.path() / "being written.mkv");
    open_file << "still open";
    EXPECT_EQ(eject_drive(drive.path()).status, Status::in_use);
    EXPECT_TRUE(drive.still_mounted());
  }
  EjectOutcome ejected = eject_drive(drive.path());
  EXPECT_EQ(ejected.status, Status::ejected) << ejected.message;
  EXPECT_FALSE(drive.still_mounted());

  EjectOutcome gone = eject_drive(drive.path());
  EXPECT_EQ(gone.status, Status::failed);
  EXPECT_EQ(gone.message, "nothing is mounted at " + drive.path().string());
}

}  // namespace
}  // namespace trovella::platform
