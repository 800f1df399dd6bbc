/*
 * Checks the move of config.json between folders by its result on disk: the current file, the kept
 * one and the absence of the source. The first test runs a table of cases, each in a fresh
 * temporary folder; the second covers a move onto itself and one that cannot write.
 */
#include "config/earlier_settings.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace trovella::config {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The text at `path`, or "-" when there is no file.
std::string text_at(const fs::path& path) { return fs::exists(path) ? testing::read_file(path) : "-"; }

TEST(EarlierSettings, MoveOnceToTheSettingsFolderAndKeepTheOlderOne) {
  struct Case {
    std::string name;
    std::string earlier;  // "-": none
    std::string current;  // "-": none
    std::chrono::seconds earlier_age;  // how much older than the current one
    std::string expected_current, expected_kept;
  };
  // A negative age puts the earlier file's time ahead: now - (-60s) is a minute in the future,
  // later than the current file just written. In the fourth case the equal texts decide before the
  // times do, so nothing is kept.
  const Case cases[] = {
      {"only the earlier", "E", "-", 0s, "E", "-"},
      {"the earlier written last", "E", "C", -60s, "E", "C"},
      {"the current written last", "E", "C", 60s, "C", "E"},
      {"the same, left by a move cut short", "E", "E", 60s, "E", "-"},
      {"no earlier", "-", "C", 0s, "C", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    fs::path earlier_dir = dir / "trvl-backend", settings_dir = dir / "trovella";
    fs::create_directories(earlier_dir);
    fs::create_directories(settings_dir);
    if (c.current != "-") testing::write_file(settings_dir / "config.json", c.current);
    if (c.earlier != "-") {
      testing::write_file(earlier_dir / "config.json", c.earlier);
      // The time is set after writing, since writing would reset it.
      fs::last_write_time(earlier_dir / "config.json", fs::file_time_type::clock::now() - c.earlier_age);
    }
    move_earlier_settings(earlier_dir, settings_dir);
    EXPECT_EQ(text_at(settings_dir / "config.json"), c.expected_current);
    EXPECT_EQ(text_at(settings_dir / "config.json.old"), c.expected_kept);
    EXPECT_FALSE(fs::exists(earlier_dir / "config.json"));
  }
}

TEST(EarlierSettings, NothingMovesWithinOneFolderOrIsLostWhenTheMoveFails) {
  testing::TempDir dir;
  testing::write_file(dir / "config.json", "E");
  move_earlier_settings(dir.path(), dir.path());
  EXPECT_EQ(text_at(dir / "config.json"), "E");
  EXPECT_FALSE(fs::exists(dir / "config.json.old"));

  // A file where the settings folder should be: nothing can be written there.
  testing::write_file(dir / "not a folder", "");
  // The failed write throws before the source is removed, which is why "E" is still there
  // afterwards.
  EXPECT_THROW(move_earlier_settings(dir.path(), dir / "not a folder"), std::system_error);
  EXPECT_EQ(text_at(dir / "config.json"), "E");
}

}  // namespace
}  // namespace trovella::config
