// The settings file on Windows, where another program may hold it open.
#include "config/config_store.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace trovella::config {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(ConfigStoreWindows, SaveWhileTheFileIsHeldOpenKeepsTheEarlierFile) {
  TempDir dir;
  ConfigStore store(dir / "config.json", SecretBox(std::filesystem::path()));
  AppConfig config;
  config.plex.host = "earlier";
  store.save_config(config);
  std::string before = read_file(dir / "config.json");
  // As an editor or a scanner does: sharing reads and writes, not deletion.
  HANDLE held = ::CreateFileW((dir / "config.json").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  config.plex.host = "later";
  EXPECT_ANY_THROW(store.save_config(config));
  ::CloseHandle(held);
  EXPECT_EQ(read_file(dir / "config.json"), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "config.json") << "no temporary left";
  store.save_config(config);
  EXPECT_EQ(store.load_config().plex.host, "later");
}

}  // namespace
}  // namespace trovella::config
