/*
 * Checks that a folder counts as written to exactly while its registration lives, and that folders
 * are compared by where they lead, not by their spelling.
 */
#include "services/run_destinations.hpp"

#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace trovella::services {
namespace {

using testing::utf8;

TEST(RunDestinations, KnowsWhichDrivesARunWritesToForAsLongAsItLasts) {
  testing::TempDir dir;
  std::filesystem::path drive = dir / "USB";
  std::filesystem::create_directories(drive / "Movies");
  RunDestinations runs;
  EXPECT_FALSE(runs.writes_below(drive));
  {
    auto movies = runs.add({utf8(drive / "Movies"), utf8(dir / "elsewhere" / "TV")});
    EXPECT_TRUE(runs.writes_below(drive));
    EXPECT_TRUE(runs.writes_below(drive / "")) << "a root that ends in a separator";
    EXPECT_FALSE(runs.writes_below(dir / "US")) << "a name that begins the same is another folder";
    EXPECT_FALSE(runs.writes_below(drive / "TV"));
    {
      // Registers the same folder a second time and drops it at once: ending one run must remove
      // its own entry, not every entry with that folder.
      auto second = runs.add({utf8(drive / "Movies")});
    }
    EXPECT_TRUE(runs.writes_below(drive)) << "the first run is still under way";
  }
  EXPECT_FALSE(runs.writes_below(drive));

  // Another spelling of the same folder is the same folder.
  auto spelled = runs.add({utf8(drive / "Movies" / ".." / "Movies")});
  EXPECT_TRUE(runs.writes_below(drive));
  if (testing::make_symlink(drive, dir / "linked")) {
    // "TV" does not exist, so only the link part can be followed; the rest is appended to the
    // drive's real path.
    auto linked = runs.add({utf8(dir / "linked" / "TV")});
    EXPECT_TRUE(runs.writes_below(drive / "TV"));
  }
}

}  // namespace
}  // namespace trovella::services
