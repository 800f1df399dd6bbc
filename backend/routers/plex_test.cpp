#include "routers/plex.hpp"

#include "testing/child_process.hpp"
#include "testing/sample_backend.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using sample::Fault;

TEST(PlexRoutes, WatchedSetsHoldEachItemOnce) {
  testing::SampleBackend sample;
  auto& plex = sample.servers.plex();
  auto answer = [&](const std::string& key, const std::string& items) {
    plex.set_fault(key, Fault{.status = 200, .body = "<MediaContainer>" + items + "</MediaContainer>"});
  };
  answer("/library/sections", R"(<Directory key="1" type="movie"/><Directory key="4" type="movie"/>)"
                              R"(<Directory key="2" type="show"/>)");
  const std::string matrix = R"(<Video viewCount="2"><Guid id="tmdb://603"/></Video>)";
  answer("/library/sections/1/all", matrix + matrix);
  answer("/library/sections/4/all", matrix);
  answer("/library/sections/2/all?includeGuids=1", R"(<Directory ratingKey="7"><Guid id="tvdb://81189"/></Directory>)");
  answer("/library/sections/2/all?type=4&viewCount%3E%3E=0",
         R"(<Video grandparentRatingKey="7" parentIndex="1" index="1" viewCount="1"/>)");

  auto response = sample.get("/api/plex/watched");
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response.body(), R"({"movies":[603],"episodes":[[81189,1,1]]})");
}

TEST(PlexRoutes, PlexTroubleGivesEmptySetsButBadSettingsFail) {
  testing::SampleBackend sample;
  auto full = json::parse(sample.get("/api/plex/watched").body());
  EXPECT_FALSE(full.at("movies").as_array().empty());
  EXPECT_FALSE(full.at("episodes").as_array().empty());

  auto settings = sample.sample_settings();
  settings.plex.token = "wrong";
  sample.save_settings(settings);
  EXPECT_EQ(sample.get("/api/plex/watched").body(), R"({"movies":[],"episodes":[]})");

  settings.plex.port = testing::free_port();
  sample.save_settings(settings);
  auto stopped = sample.get("/api/plex/watched");
  EXPECT_EQ(stopped.result_int(), 200);
  EXPECT_EQ(stopped.body(), R"({"movies":[],"episodes":[]})");

  settings.plex.host = "192.168.1.300";
  sample.save_settings(settings);
  EXPECT_EQ(sample.get("/api/plex/watched").result_int(), 500);
}

}  // namespace
}  // namespace trovella::routers
