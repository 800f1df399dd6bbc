// What the settings file and the key file are on Linux: private to the user.
#include "config/config_store.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace trovella::config {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The mask drops the file type bits, so a regular file's 0100600 becomes 0600. `info` starts
// zeroed: a path that stat cannot read gives 0, which matches none of the modes expected below.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

AppConfig with_secrets() {
  AppConfig config;
  config.plex = {"plex.lan", 32401, "plex-token"};
  config.sonarr.api_key = "sonarr-key";
  return config;
}

TEST(ConfigStorePosix, FileAndKeyArePrivate) {
  TempDir dir;
  // Neither folder exists beforehand, so the 0700 checked below is the mode they get when the
  // backend creates them.
  ConfigStore store(dir / "config.json", SecretBox(dir / "keys" / "mine" / "secret.key"));
  store.save_config(with_secrets());
  EXPECT_EQ(mode_of(dir / "config.json"), 0600u);
  EXPECT_EQ(mode_of(dir / "keys" / "mine" / "secret.key"), 0600u);
  EXPECT_EQ(mode_of(dir / "keys" / "mine"), 0700u);
}

// Two stores share one config.json but not the key. The host was never sealed and still loads.
TEST(ConfigStorePosix, SecretsOfAnotherKeyReadAsEmpty) {
  TempDir dir;
  ConfigStore(dir / "config.json", SecretBox(dir / "mine" / "secret.key")).save_config(with_secrets());
  AppConfig loaded =
      ConfigStore(dir / "config.json", SecretBox(dir / "someone-else" / "secret.key")).load_config();
  EXPECT_EQ(loaded.plex.token, "");
  EXPECT_EQ(loaded.sonarr.api_key, "");
  EXPECT_EQ(loaded.plex.host, "plex.lan");
}

TEST(ConfigStorePosix, FailedSaveKeepsTheEarlierFile) {
  TempDir dir;
  ConfigStore(dir / "config.json", SecretBox(dir / "keys" / "secret.key")).save_config(with_secrets());
  std::string before = read_file(dir / "config.json");
  // A plain file where a folder is needed leaves no place for the key. Sealing comes before the
  // write in save_config, so the settings file is never reached.
  write_file(dir / "blocker", "a file where the key's folder should be");
  ConfigStore blocked(dir / "config.json", SecretBox(dir / "blocker" / "secret.key"));
  EXPECT_ANY_THROW(blocked.save_config(with_secrets()));
  EXPECT_EQ(read_file(dir / "config.json"), before);
}

}  // namespace
}  // namespace trovella::config
