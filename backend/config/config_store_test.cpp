/*
 * Runs the settings store against a real config.json in a temporary folder. Some tests save a
 * record and examine the text on disk; others write the text by hand and examine the record that
 * load_config gives. Because the store reads the file afresh on each load, a text replaced behind
 * its back shows in the next one, so a single store serves a whole test. Secrets go through the
 * store's SecretBox, and the prefix trvl:v1: tells a protected value in the file from a clear one.
 */
#include "config/config_store.hpp"

#include "platform/files.hpp"
#include "records/base64.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_backend.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace trovella::config {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Member order matters: the initializer of store calls store_with_key, which uses dir, so dir must
// be declared first. It also means the store is destroyed before its folder.
class ConfigStoreTest : public ::testing::Test {
 protected:
  // ConfigStore holds a std::mutex and can be neither copied nor moved, so it is built directly in
  // the return statement; returning a named local would not compile.
  ConfigStore store_with_key(std::string_view key_name) {
    return ConfigStore(dir / "config.json", SecretBox(dir / "keys" / key_name / "secret.key"));
  }
  TempDir dir;
  ConfigStore store = store_with_key("mine");
};

// Values differ from the defaults where a lost field should show, as with port 32401 against
// 32400. Radarr's key is empty on purpose: it stays "" in the file, which leaves two protected
// secrets, a number the tests below rely on.
AppConfig sample_config() {
  AppConfig config;
  config.plex = {"plex.lan", 32401, "plex-token"};
  config.sonarr = {"nas", 8990, "sonarr-key", "/sonarr"};
  config.radarr = {"nas", 7879, "", "/radarr"};
  config.storage.movies_path = "/media/usb/Filme Sch\xc3\xb6n";
  config.storage.tv_path = "/media/usb/\xf0\x9f\x8e\xac TV";
  config.storage.skip_existing = false;
  config.storage.sonarr_remote_prefix = "\\\\nas\\tv";
  return config;
}

TEST_F(ConfigStoreTest, WithoutFileDefaultsAndNoFile) {
  AppConfig config = store.load_config();
  EXPECT_EQ(config.plex.port, 32400);
  EXPECT_EQ(config.sonarr.port, 8989);
  EXPECT_EQ(config.radarr.port, 7878);
  EXPECT_TRUE(config.storage.preserve_structure && config.storage.skip_existing &&
              config.storage.hide_watched_default);
  EXPECT_FALSE(std::filesystem::exists(dir / "config.json"));
}

TEST_F(ConfigStoreTest, FileLayoutWithProtectedSecrets) {
  store.save_config(sample_config());
  std::string text = read_file(dir / "config.json");
  // The sealed text is not known in advance, so each protected value is swapped for a fixed mark
  // before the comparison. An empty secret has no prefix and is left as it is.
  std::string masked = std::regex_replace(text, std::regex(R"("trvl:v1:[A-Za-z0-9+/=]+")"), "\"<protected>\"");
  std::string expected =
      "{\n"
      "  \"plex\": {\n"
      "    \"host\": \"plex.lan\",\n"
      "    \"port\": 32401,\n"
      "    \"token\": \"<protected>\"\n"
      "  },\n"
      "  \"sonarr\": {\n"
      "    \"host\": \"nas\",\n"
      "    \"port\": 8990,\n"
      "    \"api_key\": \"<protected>\",\n"
      "    \"base_url\": \"/sonarr\"\n"
      "  },\n"
      "  \"radarr\": {\n"
      "    \"host\": \"nas\",\n"
      "    \"port\": 7879,\n"
      "    \"api_key\": \"\",\n"
      "    \"base_url\": \"/radarr\"\n"
      "  },\n"
      "  \"storage\": {\n"
      "    \"movies_path\": \"/media/usb/Filme Sch\\u00f6n\",\n"
      "    \"tv_path\": \"/media/usb/\\ud83c\\udfac TV\",\n"
      "    \"preserve_structure\": true,\n"
      "    \"skip_existing\": false,\n"
      "    \"hide_watched_default\": true,\n"
      "    \"radarr_remote_prefix\": \"\",\n"
      "    \"radarr_local_prefix\": \"\",\n"
      "    \"sonarr_remote_prefix\": \"\\\\\\\\nas\\\\tv\",\n"
      "    \"sonarr_local_prefix\": \"\",\n"
      "    \"verify_copies\": false,\n"
      "    \"copy_subtitles\": true\n"
      "  }\n"
      "}";
  // The expected text uses \n, so its line ends are changed to the platform's first. There is none
  // after the last brace.
  EXPECT_EQ(masked, std::regex_replace(expected, std::regex("\n"), std::string(platform::kLineEnd)));

  AppConfig loaded = store.load_config();
  EXPECT_EQ(loaded.plex.token, "plex-token");
  EXPECT_EQ(loaded.sonarr.api_key, "sonarr-key");
  EXPECT_EQ(loaded.storage.movies_path, sample_config().storage.movies_path);
  EXPECT_EQ(loaded.storage.tv_path, sample_config().storage.tv_path);
  EXPECT_EQ(loaded.storage.sonarr_remote_prefix, "\\\\nas\\tv");
}

TEST_F(ConfigStoreTest, HandWrittenFileLoadsAndNextSaveProtectsAndDropsUnknowns) {
  // The port is a string with spaces around it and still has to load as the number 7000.
  write_file(dir / "config.json", R"({
    "radarr": {"host": "r", "port": " 7000 ", "api_key": "clear-key", "extra": 1},
    "unknown": {"a": [1, 2]}
  })");
  AppConfig config = store.load_config();
  EXPECT_EQ(config.radarr.port, 7000);
  EXPECT_EQ(config.radarr.api_key, "clear-key");
  EXPECT_FALSE(config.storage.verify_copies) << "a file from before the option has it off";
  EXPECT_TRUE(config.storage.copy_subtitles) << "and subtitles copied";
  EXPECT_EQ(config.plex.port, 32400) << "an absent section takes its defaults";

  store.save_config(config);
  std::string text = read_file(dir / "config.json");
  EXPECT_EQ(text.find("clear-key"), std::string::npos);
  EXPECT_EQ(text.find("unknown"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(store.load_config().radarr.api_key, "clear-key");
}

// The contents go from no JSON at all, through JSON that is no object, to a section or field of
// the wrong type. A null port is refused too, although an absent one takes its default.
TEST_F(ConfigStoreTest, BrokenFilesFailToLoad) {
  for (std::string content : {"", "[]", "{", "\"text\"", R"({"plex": "x"})",
                              R"({"plex": {"port": "abc"}})", R"({"sonarr": {"port": null}})",
                              R"({"storage": {"skip_existing": "yes"}})"}) {
    write_file(dir / "config.json", content);
    EXPECT_THROW(store.load_config(), ConfigError) << content;
  }
}

// Such as a file brought from another user account or machine.
TEST_F(ConfigStoreTest, SecretsThatCannotBeOpenedReadAsEmpty) {
  store.save_config(sample_config());
  std::string text = read_file(dir / "config.json");
  // Well-formed prefix and Base64 (300 bytes give 400 characters, without padding), so the failure
  // comes from opening the value and not from decoding it.
  std::string foreign = "trvl:v1:" + records::to_base64(std::string(300, 'x'));
  write_file(dir / "config.json",
             std::regex_replace(text, std::regex(R"("trvl:v1:[A-Za-z0-9+/=]+")"), '"' + foreign + '"'));
  testing::LogCapture log;
  AppConfig loaded = store.load_config();
  EXPECT_EQ(loaded.plex.token, "");
  EXPECT_EQ(loaded.sonarr.api_key, "");
  EXPECT_EQ(loaded.plex.host, "plex.lan");
  auto lines = log.lines();
  // One warning for each protected secret, in field order; Radarr's empty key adds none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[WARNING] main: "), std::string::npos);
  EXPECT_NE(lines[0].find("plex.token"), std::string::npos);
  EXPECT_NE(lines[1].find("sonarr.api_key"), std::string::npos);
  // The warning names the field but must not carry the stored value into the log.
  for (const auto& line : lines) EXPECT_EQ(line.find("trvl:v1:"), std::string::npos);

  write_file(dir / "config.json", R"({"plex": {"token": "trvl:v1:not base64!"}})");
  EXPECT_EQ(store.load_config().plex.token, "") << "a damaged protected value reads as empty";
}

// Here the new file cannot take the place of what is there, a folder.
TEST_F(ConfigStoreTest, FailedSaveLeavesWhatWasThereAndNoTemporary) {
  write_file(dir / "config.json" / "inside", "kept");
  EXPECT_ANY_THROW(store.save_config(sample_config()));
  EXPECT_EQ(read_file(dir / "config.json" / "inside"), "kept");
  // The final dot in the prefix keeps the folder config.json itself from matching.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("config.json.")) << "no temporary left";
}

}  // namespace
}  // namespace trovella::config
