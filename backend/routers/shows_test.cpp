/*
 * Exercises the show routes over HTTP against a sample backend whose Sonarr is a local test
 * server. That server records the requests it gets and can be told to give faulty answers. The
 * tests compare response bodies with the sample library and use the recorded requests to tell a
 * cached answer from a fetched one.
 */
#include "routers/shows.hpp"

#include "testing/http_test_client.hpp"
#include "testing/sample_backend.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using sample::Fault;

class ShowsRoutes : public ::testing::Test {
 protected:
  // Requests for the series list that reached the sample Sonarr. A count still at 1 after a second
  // GET shows that the cache answered.
  std::size_t sonarr_calls() { return sample.servers.sonarr().count("/api/v3/series"); }

  testing::SampleBackend sample;
};

TEST_F(ShowsRoutes, TheListIsCachedApartFromTheMovies) {
  auto first = sample.get("/api/shows");
  ASSERT_EQ(first.result_int(), 200);
  EXPECT_FALSE(json::parse(first.body()).as_array().empty());
  EXPECT_EQ(sample.get("/api/movies").result_int(), 200);
  EXPECT_EQ(sample.get("/api/movies?refresh=true").result_int(), 200);
  EXPECT_EQ(sample.get("/api/shows").body(), first.body());
  EXPECT_EQ(sonarr_calls(), 1u) << "refreshing the movies leaves the series cache alone";

  auto settings = sample.sample_settings();
  // Points the backend at a port where no Sonarr listens, so the forced refresh cannot connect.
  settings.sonarr.port = testing::free_port();
  sample.save_settings(settings);
  auto refresh = sample.get("/api/shows?refresh=true");
  EXPECT_EQ(refresh.result_int(), 502);
  EXPECT_TRUE(json::parse(refresh.body()).at("detail").as_string().starts_with("Sonarr unavailable: "));
  // Sonarr is still out of reach here, so the same body can only come from a cache that the failed
  // refresh left alone.
  EXPECT_EQ(sample.get("/api/shows").body(), first.body());
  EXPECT_EQ(sample.get("/api/movies").result_int(), 200) << "and the movie cache stays too";
}

TEST_F(ShowsRoutes, EpisodesOfOneSeries) {
  auto episodes = sample.get("/api/shows/1/episodes");
  ASSERT_EQ(episodes.result_int(), 200);
  std::size_t with_files = 0;
  // has_file adds 1 or 0, which counts the episodes the route is expected to keep.
  for (const auto& episode : sample.servers.library().series[0].episodes) with_files += episode.has_file;
  EXPECT_EQ(json::parse(episodes.body()).as_array().size(), with_files);

  // Sonarr's own 404 for a series it does not know is reported as 502 with the failed request in
  // the text, not passed on as 404.
  auto unknown = sample.get("/api/shows/999/episodes");
  EXPECT_EQ(unknown.result_int(), 502);
  EXPECT_EQ(json::parse(unknown.body()).at("detail").as_string(),
            "Sonarr unavailable: Client error '404 Not Found' for url '" + sample.servers.sonarr().address() +
                "/api/v3/episode?seriesId=999&includeEpisodeFile=true'");

  // The only episode has no file, so filtering leaves nothing and the body must be an empty array.
  sample.servers.sonarr().set_fault("/api/v3/episode", Fault{.body = R"([{"id": 1, "seriesId": 5,
      "seasonNumber": 1, "episodeNumber": 1, "hasFile": false}])"});
  EXPECT_EQ(sample.get("/api/shows/5/episodes").body(), "[]");

  // Taken before the bad request: an equal count afterwards shows that the id was refused without
  // contacting Sonarr.
  std::size_t asked = sample.servers.sonarr().requests().size();
  auto refused = sample.get("/api/shows/abc/episodes");
  EXPECT_EQ(refused.result_int(), 422);
  EXPECT_EQ(json::parse(refused.body()).at("detail").at(0).at("loc"), (json::array{"path", "series_id"}));
  EXPECT_EQ(sample.servers.sonarr().requests().size(), asked);
}

TEST_F(ShowsRoutes, TagsAreEmptyWhenSonarrRefuses) {
  EXPECT_EQ(json::parse(sample.get("/api/shows/tags").body()).as_array().size(),
            sample.servers.library().series_tags.size());
  auto settings = sample.sample_settings();
  // With a wrong key Sonarr is reachable but refuses, which this route answers with 200 and an
  // empty list.
  settings.sonarr.api_key = "wrong";
  sample.save_settings(settings);
  auto tags = sample.get("/api/shows/tags");
  EXPECT_EQ(tags.result_int(), 200);
  EXPECT_EQ(tags.body(), "[]");
}

}  // namespace
}  // namespace trovella::routers
