#include "services/plex_client.hpp"

#include "sample_servers/sample_servers.hpp"
#include "testing/child_process.hpp"
#include "testing/run_coroutine.hpp"

#include <gtest/gtest.h>

namespace trovella::services {
namespace {

using namespace std::chrono_literals;
using Episodes = std::set<std::array<std::int64_t, 3>>;
using Movies = std::set<std::int64_t>;
using sample::Fault;
using testing::call_client;

constexpr auto get_watched = [](PlexClient& plex) { return plex.get_watched(); };
constexpr auto test_connection = [](PlexClient& plex) { return plex.test_connection(); };
constexpr auto kShort = http::ClientTimeouts::all(300ms);

const std::string kMovies = "/library/sections/1/all";
const std::string kShows = "/library/sections/2/all?includeGuids=1";
const std::string kEpisodes = "/library/sections/2/all?type=4&viewCount%3E%3E=0";

std::string container(const std::string& items) { return "<MediaContainer>" + items + "</MediaContainer>"; }

class PlexClientTest : public ::testing::Test {
 protected:
  template <class Call>
  auto call(Call what, std::string token = "sample-plex-token") {
    return call_client<PlexClient>(what, "127.0.0.1", servers.plex().port(), token, kShort);
  }
  void answer(const std::string& key, const std::string& items) {
    servers.plex().set_fault(key, Fault{.status = 200, .body = container(items)});
  }

  sample::SampleServers servers;
};

TEST_F(PlexClientTest, GathersTheHistoryOfARealServer) {
  Movies movies{999001};  // watched, known to Plex only
  Episodes episodes;
  for (const auto& movie : servers.library().movies)
    if (movie.has_file && movie.view_count > 0) movies.insert(movie.tmdb_id);
  for (const auto& series : servers.library().series)
    for (const auto& episode : series.episodes)
      if (series.plex_knows_tvdb && episode.view_count > 0)
        episodes.insert({series.tvdb_id, episode.season, episode.number});

  WatchedSets watched = call(get_watched);
  EXPECT_EQ(watched.movies, movies);
  EXPECT_EQ(watched.episodes, episodes);

  std::vector<std::string> targets;
  for (const auto& request : servers.plex().requests()) {
    targets.push_back(request.target);
    EXPECT_EQ(request.header("X-Plex-Token"), "sample-plex-token");
    EXPECT_EQ(request.header("Accept"), "application/xml");
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"/library/sections",
                                               kMovies + "?viewCount%3E%3E=0&includeGuids=1",
                                               kShows, kEpisodes}))
      << "the music section is never asked";
}

TEST_F(PlexClientTest, ReadsItemsAsPlexWritesThem) {
  struct Case {
    std::string name;
    std::string movies;    // items of the movie section
    std::string shows;     // items of the show list
    std::string episodes;  // items of the watched episodes
    Movies watched_movies;
    Episodes watched_episodes;
  };
  const std::string show = R"(<Directory ratingKey="10"><Guid id="imdb://tt1"/><Guid id="tvdb://81189"/></Directory>)"
                           R"(<Directory ratingKey="11"><Guid id="imdb://tt2"/><Guid id="tmdb://77"/></Directory>)";
  const Case cases[] = {
      {"several Guids", R"(<Video viewCount="2"><Guid id="imdb://tt0133093"/><Guid id="tmdb://603"/></Video>)", "", "", {603}, {}},
      {"two TMDB entries", R"(<Video viewCount="1"><Guid id="tmdb://607"/><Guid id="tmdb://608"/></Video>)", "", "", {607, 608}, {}},
      {"no viewCount, 0, empty",
       R"(<Video><Guid id="tmdb://1"/></Video><Video viewCount="0"><Guid id="tmdb://2"/></Video>)"
       R"(<Video viewCount=""><Guid id="tmdb://3"/></Video>)",
       "", "", {}, {}},
      {"letters after tmdb:// skip that Guid only",
       R"(<Video viewCount="1"><Guid id="tmdb://60x"/></Video><Video viewCount="1"><Guid id="tmdb://606"/></Video>)", "", "", {606}, {}},
      {"a count that is no number abandons the rest of the section",
       R"(<Video viewCount="1"><Guid id="tmdb://609"/></Video><Video viewCount="many"><Guid id="tmdb://610"/></Video>)"
       R"(<Video viewCount="1"><Guid id="tmdb://611"/></Video>)",
       "", "", {609}, {}},
      {"a watched special", "", show, R"(<Video grandparentRatingKey="10" parentIndex="0" index="3" viewCount="1"/>)", {}, {{81189, 0, 3}}},
      {"a show without TVDB entry, an episode without season",
       "", show,
       R"(<Video grandparentRatingKey="11" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="10" index="2" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="12" parentIndex="1" index="1" viewCount="1"/>)",
       {}, {}},
      {"the later TVDB entry of a show wins, a TVDB id 0 is none",
       "", R"(<Directory ratingKey="10"><Guid id="tvdb://1"/><Guid id="tvdb://2"/></Directory><Directory ratingKey="11"><Guid id="tvdb://0"/></Directory>)",
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="11" parentIndex="1" index="1" viewCount="1"/>)",
       {}, {{2, 1, 1}}},
      {"episodes with no viewCount, 0 or empty are not watched", "", show,
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1"/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="2" viewCount="0"/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="3" viewCount=""/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="4" viewCount="1"/>)",
       {}, {{81189, 1, 4}}},
      {"the same episode twice", "", show,
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="4"/>)",
       {}, {{81189, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(kMovies, c.movies);
    answer(kShows, c.shows);
    answer(kEpisodes, c.episodes);
    WatchedSets watched = call(get_watched);
    EXPECT_EQ(watched.movies, c.watched_movies);
    EXPECT_EQ(watched.episodes, c.watched_episodes);
  }
}

TEST_F(PlexClientTest, AFailingSectionLosesOnlyItself) {
  answer("/library/sections", R"(<Directory key="1" type="movie"/><Directory key="9" type="movie"/>)"
                              R"(<Directory key="2" type="show"/><Directory key="8" type="photo"/>)");
  answer(kMovies, R"(<Video viewCount="1"><Guid id="tmdb://603"/></Video>)");
  answer("/library/sections/9/all", R"(<Video viewCount="1"><Guid id="tmdb://604"/></Video>)");
  answer(kShows, R"(<Directory ratingKey="10"><Guid id="tvdb://81189"/></Directory>)");
  answer(kEpisodes, R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="1"/>)");
  ASSERT_EQ(call(get_watched).movies, (Movies{603, 604}));

  const Fault faults[] = {Fault{.status = 500}, Fault{.malformed_body = true}, Fault{.drop_connection = true},
                          Fault{.delay = 30s}};
  for (const Fault& fault : faults) {
    servers.plex().set_fault("/library/sections/9/all", fault);
    WatchedSets watched = call(get_watched);
    EXPECT_EQ(watched.movies, (Movies{603}));
    EXPECT_EQ(watched.episodes, (Episodes{{81189, 1, 1}}));
  }
  EXPECT_EQ(servers.plex().count("/library/sections/8/all"), 0u) << "photo sections are skipped";

  // The episode request fails after the show list was read: nothing of the
  // show section is kept.
  servers.plex().set_fault(kEpisodes, Fault{.status = 500});
  EXPECT_TRUE(call(get_watched).episodes.empty());
}

TEST_F(PlexClientTest, TroubleWithTheSectionListGivesNothing) {
  EXPECT_EQ(call(get_watched, "wrong").movies.size(), 0u) << "Plex answers 401";
  for (const Fault& fault : {Fault{.malformed_body = true}, Fault{.status = 500}, Fault{.delay = 30s}}) {
    servers.plex().set_fault("/library/sections", fault);
    WatchedSets watched = call(get_watched);
    EXPECT_TRUE(watched.movies.empty());
    EXPECT_TRUE(watched.episodes.empty());
  }
  WatchedSets nobody = call_client<PlexClient>(get_watched, "127.0.0.1", testing::free_port(),
                                               std::string("t"), kShort);
  EXPECT_TRUE(nobody.movies.empty() && nobody.episodes.empty());
}

TEST_F(PlexClientTest, ConnectionTestChecksTheToken) {
  EXPECT_TRUE(call(test_connection));
  EXPECT_FALSE(call(test_connection, "wrong")) << "identity would have answered 200";
  EXPECT_FALSE(call_client<PlexClient>(test_connection, "127.0.0.1", testing::free_port(),
                                       std::string("t"), kShort));
  EXPECT_EQ(servers.plex().count("/identity"), 0u);
}

}  // namespace
}  // namespace trovella::services
