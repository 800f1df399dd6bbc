/*
 * Runs GET /api/plex/watched through a whole backend and checks what comes back when Plex and
 * Radarr answer, refuse or cannot be reached. A SampleBackend stands behind each test with its own
 * servers, settings and movie cache, so nothing carries over between tests. Two tests put their
 * own Plex listings in place with answer(); the last reads the sample library and then spoils the
 * Plex settings step by step. Within a test the order of requests matters, because saved settings,
 * the cached movie list and the call counts build up.
 */
#include "routers/plex.hpp"

#include "testing/http_test_client.hpp"
#include "testing/sample_backend.hpp"

#include <boost/asio/error.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using sample::Fault;

// Plex answers `key` with these items.
void answer(testing::SampleBackend& sample, const std::string& key, const std::string& items) {
  // A fault with status 200 serves as an ordinary answer with a chosen body. The key includes the
  // query where two listings share a path, as the shows and the watched episodes of section 2 do.
  sample.servers.plex().set_fault(key, Fault{.status = 200, .body = "<MediaContainer>" + items + "</MediaContainer>"});
}

TEST(PlexRoutes, WatchedSetsHoldEachItemOnce) {
  testing::SampleBackend sample;
  answer(sample, "/library/sections", R"(<Directory key="1" type="movie"/><Directory key="4" type="movie"/>)"
                                      R"(<Directory key="2" type="show"/>)");
  const std::string matrix = R"(<Video viewCount="2"><Guid id="tmdb://603"/></Video>)";
  // Movie 603 arrives three times, twice in section 1 and once in section 4, and must come out
  // once.
  answer(sample, "/library/sections/1/all", matrix + matrix);
  answer(sample, "/library/sections/4/all", matrix);
  answer(sample, "/library/sections/2/all?includeGuids=1", R"(<Directory ratingKey="7"><Guid id="tvdb://81189"/></Directory>)");
  // The episode carries no TVDB id itself. Its grandparentRatingKey 7 leads to the show listed
  // above, which gives 81189; parentIndex is the season and index the episode, hence [81189,1,1].
  answer(sample, "/library/sections/2/all?type=4&viewCount%3E%3E=0",
         R"(<Video grandparentRatingKey="7" parentIndex="1" index="1" viewCount="1"/>)");

  auto response = sample.get("/api/plex/watched");
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response.body(), R"({"movies":[603],"episodes":[[81189,1,1]],"error":null})");
}

TEST(PlexRoutes, EveryAgentsFormsCountAndIMDbIdsMatchThroughRadarr) {
  testing::SampleBackend sample;
  std::vector<const sample::SampleMovie*> radarr;  // two movies that Radarr lists
  for (const auto& movie : sample.servers.library().movies)
    if (movie.has_file && radarr.size() < 2) radarr.push_back(&movie);
  // Has to stop the test on failure, since radarr[0] and radarr[1] are read below.
  ASSERT_EQ(radarr.size(), 2u);

  // Sections whose items the current and the legacy agents matched.
  answer(sample, "/library/sections", R"(<Directory key="1" type="movie" agent="tv.plex.agents.movie"/>)"
                                      R"(<Directory key="2" type="show" agent="com.plexapp.agents.thetvdb"/>)");
  // Items 11 and 12 give TMDB ids 603 and 604 directly. Items 13 and 14 have only an IMDb id, in
  // the legacy and the current form, and need Radarr's list. Item 15 has an IMDb id that finds no
  // match there, and 16 has no usable id, so neither adds a movie.
  answer(sample, "/library/sections/1/all",
         fmt::format(R"(<Video ratingKey="11" guid="plex://movie/5d776825880197001ec90b2e" type="movie" viewCount="1">)"
                     R"(<Guid id="imdb://tt0133093"/><Guid id="tmdb://603"/></Video>)"
                     R"(<Video ratingKey="12" guid="com.plexapp.agents.themoviedb://604?lang=en" type="movie" viewCount="2"/>)"
                     R"(<Video ratingKey="13" guid="com.plexapp.agents.imdb://{}?lang=en" type="movie" viewCount="1"/>)"
                     R"(<Video ratingKey="14" guid="plex://movie/5d776825880197001ec90b2f" type="movie" viewCount="1">)"
                     R"(<Guid id="imdb://{}"/></Video>)"
                     R"(<Video ratingKey="15" guid="com.plexapp.agents.imdb://tt0090001?lang=en" type="movie" viewCount="1"/>)"
                     R"(<Video ratingKey="16" guid="com.plexapp.agents.none://8c3b2f1d?lang=xn" type="movie" viewCount="1"/>)",
                     radarr[0]->imdb_id, radarr[1]->imdb_id));
  // Show 23 has no TVDB id in either form, so its watched episode below is left out of the answer.
  answer(sample, "/library/sections/2/all?includeGuids=1",
         R"(<Directory ratingKey="21" guid="plex://show/5d9c086c46115600200aa2fe" type="show"><Guid id="tvdb://81189"/></Directory>)"
         R"(<Directory ratingKey="22" guid="com.plexapp.agents.thetvdb://79168?lang=en" type="show"/>)"
         R"(<Directory ratingKey="23" guid="com.plexapp.agents.hama://anidb-4321?lang=en" type="show"/>)");
  answer(sample, "/library/sections/2/all?type=4&viewCount%3E%3E=0",
         R"(<Video grandparentRatingKey="21" guid="plex://episode/5d9c1275e98e47001eb84029" parentIndex="1" index="1" viewCount="1"/>)"
         R"(<Video grandparentRatingKey="22" guid="com.plexapp.agents.thetvdb://79168/2/3?lang=en" parentIndex="2" index="3" viewCount="1"/>)"
         R"(<Video grandparentRatingKey="23" guid="com.plexapp.agents.hama://anidb-4321/1/1?lang=en" parentIndex="1" index="1" viewCount="1"/>)");
  // In the order of the std::set, which compares the show id first: 79168 precedes 81189 although
  // Plex lists them the other way round.
  const std::string episodes = R"([[79168,2,3],[81189,1,1]])";
  // Checks the episodes on each call too, so Radarr trouble is shown to leave them alone.
  auto watched_movies = [&] {
    auto response = sample.get("/api/plex/watched");
    EXPECT_EQ(response.result_int(), 200);
    json::value body = json::parse(response.body());
    EXPECT_EQ(json::serialize(body.at("episodes")), episodes);
    return json::value_to<std::set<std::int64_t>>(body.at("movies"));
  };
  auto radarr_calls = [&] { return sample.servers.radarr().count("/api/v3/movie"); };

  // Without the movie list the IMDb ids are left out, and tried again next
  // time: Radarr refusing, or Radarr settings that form no address.
  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.status = 500});
  EXPECT_EQ(watched_movies(), (std::set<std::int64_t>{603, 604}));
  sample.servers.radarr().clear_faults();
  auto settings = sample.sample_settings();
  settings.radarr.host = "192.168.1.300";
  sample.save_settings(settings);
  EXPECT_EQ(watched_movies(), (std::set<std::int64_t>{603, 604}));
  sample.save_settings(sample.sample_settings());
  EXPECT_EQ(watched_movies(), (std::set<std::int64_t>{603, 604, radarr[0]->tmdb_id, radarr[1]->tmdb_id}));
  // One call was refused and one succeeded. The attempt with the unusable host never reached the
  // server, and neither failure filled the cache, or the last call would not have fetched.
  EXPECT_EQ(radarr_calls(), 2u);

  // The list fetched for them is the cached one.
  EXPECT_EQ(sample.get("/api/movies").result_int(), 200);
  watched_movies();
  EXPECT_EQ(radarr_calls(), 2u);
}

TEST(PlexRoutes, PlexTroubleGivesEmptySetsAndSaysWhyButBadSettingsFail) {
  testing::SampleBackend sample;
  // Every watched movie of Radarr's counts, those that Plex knows by IMDb id
  // only among them, and the one that only Plex has.
  std::set<std::int64_t> movies{999001};
  for (const auto& movie : sample.servers.library().movies)
    if (movie.has_file && movie.view_count > 0) movies.insert(movie.tmdb_id);
  // Read before any setting changes, so the empty sets below can only come from the changed
  // settings.
  auto full = json::parse(sample.get("/api/plex/watched").body());
  EXPECT_EQ(json::value_to<std::set<std::int64_t>>(full.at("movies")), movies);
  EXPECT_FALSE(full.at("episodes").as_array().empty());

  EXPECT_TRUE(full.at("error").is_null());

  auto empty_because = [](std::string why) {
    return json::value{{"movies", json::array{}}, {"episodes", json::array{}}, {"error", why}};
  };
  // The changes add up: the wrong token stays while the port and then the host change. Each new
  // fault strikes before the token could matter.
  auto settings = sample.sample_settings();
  settings.plex.token = "wrong";
  sample.save_settings(settings);
  EXPECT_EQ(json::parse(sample.get("/api/plex/watched").body()),
            empty_because("HTTP 401: <html><head><title>Unauthorized</title></head><body><h1>401 "
                          "Unauthorized</h1></body></html>"));

  settings.plex.port = testing::free_port();
  sample.save_settings(settings);
  auto stopped = sample.get("/api/plex/watched");
  EXPECT_EQ(stopped.result_int(), 200);
  // The reason is built from the system's own error text, as its wording differs between
  // platforms.
  EXPECT_EQ(json::parse(stopped.body()),
            empty_because(fmt::format("No answer from 127.0.0.1:{}: {}", settings.plex.port,
                                      boost::system::error_code(boost::asio::error::connection_refused).message())));

  settings.plex.host = "";
  sample.save_settings(settings);
  EXPECT_EQ(json::parse(sample.get("/api/plex/watched").body()), empty_because("Plex is not set up"));

  settings.plex.host = "192.168.1.300";
  sample.save_settings(settings);
  // The same host in Radarr's settings only leaves movies out, because add_movies_known_by_imdb
  // catches the exception. For Plex it ends the request.
  EXPECT_EQ(sample.get("/api/plex/watched").result_int(), 500);
}

}  // namespace
}  // namespace trovella::routers
