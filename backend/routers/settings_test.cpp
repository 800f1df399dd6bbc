/*
 * Exercises GET and POST /api/settings over HTTP against a backend that each test starts for
 * itself, checking the answers and the settings file on disk. Expected records come from one
 * literal holding all the defaults, either compared as text or parsed and altered in the few
 * fields a case sets. The order of calls within a test matters, because each successful POST
 * leaves the file that the next GET reads.
 */
#include "routers/settings.hpp"

#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using testing::TestBackend;

// Some answers are compared with this text byte for byte, so the order of the members and the lack
// of spaces count as much as the values.
constexpr std::string_view kDefaults =
    R"({"plex":{"host":"","port":32400,"token":""},)"
    R"("sonarr":{"host":"","port":8989,"api_key":"","base_url":""},)"
    R"("radarr":{"host":"","port":7878,"api_key":"","base_url":""},)"
    R"("storage":{"movies_path":"","tv_path":"","preserve_structure":true,"skip_existing":true,)"
    R"("hide_watched_default":true,"radarr_remote_prefix":"","radarr_local_prefix":"",)"
    R"("sonarr_remote_prefix":"","sonarr_local_prefix":"","verify_copies":false,"copy_subtitles":true}})";

TEST(SettingsRoutes, DefaultsWithoutFile) {
  TestBackend backend;
  auto response = testing::get(backend.port(), "/api/settings");
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response.body(), kDefaults);
  // A read answers the defaults without writing them out.
  EXPECT_FALSE(std::filesystem::exists(backend.config_path()));
}

TEST(SettingsRoutes, PostReplacesTheWholeRecord) {
  TestBackend backend;
  auto full = json::parse(kDefaults).as_object();
  full["radarr"].as_object()["host"] = "nas";
  full["radarr"].as_object()["api_key"] = "key";
  full["storage"].as_object()["tv_path"] = "/media/TV Séries";
  ASSERT_EQ(testing::post(backend.port(), "/api/settings", json::serialize(full)).result_int(), 200);
  EXPECT_EQ(json::parse(testing::get(backend.port(), "/api/settings").body()), full)
      << "secrets and non-ASCII text come back in clear";

  // The port is sent as the text "7000" and must come back as the number 7000. The host and key
  // saved for radarr above are absent here, so both return to "".
  auto response = testing::post(backend.port(), "/api/settings",
                                R"({"plex": {"host": "p"}, "radarr": {"port": "7000"}})");
  EXPECT_EQ(response.result_int(), 200);
  auto expected = json::parse(kDefaults).as_object();
  expected["plex"].as_object()["host"] = "p";
  expected["radarr"].as_object()["port"] = 7000;
  EXPECT_EQ(json::parse(response.body()), expected) << "nothing of the earlier file survives";
  EXPECT_EQ(json::parse(testing::get(backend.port(), "/api/settings").body()), expected);

  EXPECT_EQ(testing::post(backend.port(), "/api/settings", "{}").body(), kDefaults);
}

TEST(SettingsRoutes, InvalidBodiesLeaveTheFileAlone) {
  TestBackend backend;
  ASSERT_EQ(testing::post(backend.port(), "/api/settings", R"({"plex": {"host": "p"}})").result_int(), 200);
  std::string before = testing::read_file(backend.config_path());

  // Unlike "7000" above, an empty text converts to no number, so the body is refused before
  // anything is saved.
  auto response = testing::post(backend.port(), "/api/settings", R"({"sonarr": {"port": ""}})");
  EXPECT_EQ(response.result_int(), 422);
  auto problem = json::parse(response.body()).at("detail").at(0);
  EXPECT_EQ(problem.at("loc"), (json::array{"body", "sonarr", "port"}));
  EXPECT_EQ(problem.at("input"), "");

  // This body is not JSON at all, so the location holds a number where a field name would
  // otherwise stand.
  response = testing::post(backend.port(), "/api/settings", "plex=1", {{"Content-Type", "application/json"}});
  EXPECT_EQ(response.result_int(), 422);
  EXPECT_EQ(json::parse(response.body()).at("detail").at(0).at("loc"), (json::array{"body", 0}));
  EXPECT_EQ(testing::read_file(backend.config_path()), before);
}

TEST(SettingsRoutes, BrokenFileFailsReadsButPostRepairsIt) {
  TestBackend backend;
  // This is valid JSON but no object, so no record can be read from it. The POST below succeeds
  // all the same: saving must not depend on reading the old file.
  testing::write_file(backend.config_path(), "[]");
  auto response = testing::get(backend.port(), "/api/settings");
  EXPECT_EQ(response.result_int(), 500);
  EXPECT_EQ(response.body(), "Internal Server Error");

  EXPECT_EQ(testing::post(backend.port(), "/api/settings", "{}").result_int(), 200);
  EXPECT_EQ(testing::get(backend.port(), "/api/settings").body(), kDefaults);
}

}  // namespace
}  // namespace trovella::routers
