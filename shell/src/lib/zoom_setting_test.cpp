/*
 * Checks that a saved zoom survives into a new ZoomSetting, that unusable files still load as
 * something valid, and that next_zoom moves along fixed steps.
 */
#include "lib/zoom_setting.hpp"

#include "platform/zoom_steps.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace trovella::shell {
namespace {

TEST(ZoomSetting, KeepsTheZoomAcrossStarts) {
  trovella::testing::TempDir dir;
  ZoomSetting setting(dir / "settings" / "window.json");
  EXPECT_EQ(setting.load(), 1) << "nothing kept yet";
  setting.save(1.25);
  // A fresh object has only the file to read from.
  EXPECT_EQ(ZoomSetting(dir / "settings" / "window.json").load(), 1.25);

  // Text that gives no number loads as 1, while numbers out of range go to the nearest end: 40 to
  // 3, 0 to 0.5.
  struct Case {
    std::string kept;
    double loaded;
  } cases[] = {{"not json", 1}, {R"({"zoom":"big"})", 1}, {R"({"zoom":40})", 3}, {R"({"zoom":0})", 0.5}};
  for (const Case& c : cases) {
    trovella::testing::write_file(dir / "settings" / "window.json", c.kept);
    EXPECT_EQ(setting.load(), c.loaded) << c.kept;
  }
}

TEST(ZoomSteps, StepLikeBrowsers) {
  EXPECT_EQ(platform::next_zoom(1.0, 1), 1.1);
  EXPECT_EQ(platform::next_zoom(1.0, -1), 0.9);
  // load() clamps but does not round to a step, so a kept 1.3 can reach next_zoom.
  EXPECT_EQ(platform::next_zoom(1.3, 1), 1.5) << "from between two steps, to the next";
  EXPECT_EQ(platform::next_zoom(1.3, -1), 1.25);
  EXPECT_EQ(platform::next_zoom(3.0, 1), 3.0);
  EXPECT_EQ(platform::next_zoom(0.5, -1), 0.5);
}

}  // namespace
}  // namespace trovella::shell
