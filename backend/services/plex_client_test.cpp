/*
 * Runs the client against a sample Plex server over HTTP and compares what it gathers with sets
 * worked out from the sample library or written by hand. The fixture's call helper runs one client
 * operation to its end, while its answer helper replaces what the server sends for one request
 * target. A replaced answer stays in force for later calls in the same test, which is why the
 * tests set answers first, call afterwards, and overwrite an answer to change the situation. The
 * tests go from a whole history through single item forms to failures of one section, of the
 * section list and of the connection.
 */
#include "services/plex_client.hpp"

#include "sample_servers/sample_servers.hpp"
#include "testing/http_test_client.hpp"
#include "testing/run_coroutine.hpp"

#include <gtest/gtest.h>

namespace trovella::services {
namespace {

using namespace std::chrono_literals;
using Episodes = std::set<std::array<std::int64_t, 3>>;
using Movies = std::set<std::int64_t>;
using ImdbIds = std::set<std::string>;
using sample::Fault;
using testing::call_client;

// The operations are passed as callables because the client they run on is made from the arguments
// given to call_client, not by the test itself.
constexpr auto get_watched = [](PlexClient& plex) { return plex.get_watched(); };
constexpr auto test_connection = [](PlexClient& plex) { return plex.test_connection(); };
// Far shorter than the 30 s delay some faults use, so those requests end as timeouts after 300 ms.
// With the client's default of 60 s they would simply be answered late.
constexpr auto kShort = http::ClientTimeouts::all(300ms);

// The movie key has no query and still answers the request that carries one. The show list and the
// episode list share one path, so their keys need the query to be told apart.
const std::string kMovies = "/library/sections/1/all";
const std::string kShows = "/library/sections/2/all?includeGuids=1";
// The client's "viewCount>>" appears here percent-encoded, as it stands in the request target, and
// the parameters keep the order in which the client sends them.
const std::string kEpisodes = "/library/sections/2/all?type=4&viewCount%3E%3E=0";

// The client reads the children of the answer's root, so the items need one element around them.
// With no items this is still a well-formed, empty list.
std::string container(const std::string& items) { return "<MediaContainer>" + items + "</MediaContainer>"; }

// GoogleTest builds a new fixture for each test, so answers, faults and recorded requests do not
// carry over from one test to the next.
class PlexClientTest : public ::testing::Test {
 protected:
  // The default token is one the sample server accepts; a test passes another to be refused. The
  // address is the sample server's, so a test of a dead port has to use call_client directly.
  template <class Call>
  auto call(Call what, std::string token = "sample-plex-token") {
    return call_client<PlexClient>(what, "127.0.0.1", servers.plex().port(), token, kShort);
  }
  // An answer is a fault with status 200 and a chosen body. Setting the same key again replaces
  // the earlier answer.
  void answer(const std::string& key, const std::string& items) {
    servers.plex().set_fault(key, Fault{.status = 200, .body = container(items)});
  }

  sample::SampleServers servers;
};

// The expected sets are computed from the sample library by the client's own rules: watched items
// only, a TMDB id before an IMDb id, and episodes only where Plex knows the show's TVDB id.
TEST_F(PlexClientTest, GathersTheHistoryOfARealServer) {
  // These two ids start the sets because the loop over the library cannot add them, yet the server
  // lists them as watched.
  Movies movies{999001};                  // watched, known to Plex only
  ImdbIds imdb_only_movies{"tt0090001"};  // the same, by a legacy agent
  Episodes episodes;
  // Two flags give four combinations. Collecting the pairs that occur lets the test insist that
  // each one is present, as the comparisons below would also pass on a sample that lacks one.
  std::set<std::pair<bool, bool>> movie_forms;  // legacy agent, TMDB id known
  bool legacy_show = false;
  for (const auto& movie : servers.library().movies) {
    if (!movie.has_file || movie.view_count == 0) continue;
    if (movie.plex_knows_tmdb)
      movies.insert(movie.tmdb_id);
    else
      imdb_only_movies.insert(movie.imdb_id);
    movie_forms.emplace(movie.plex_legacy_agent, movie.plex_knows_tmdb);
  }
  for (const auto& series : servers.library().series)
    for (const auto& episode : series.episodes)
      if (series.plex_knows_tvdb && episode.view_count > 0) {
        // The series supplies the TVDB id and the episode its season and number, the same triple
        // the client builds from the show list and the episode's parentIndex and index.
        episodes.insert({series.tvdb_id, episode.season, episode.number});
        legacy_show = legacy_show || series.plex_legacy_agent;
      }
  // Checked with ASSERT before the client runs: without these forms in the sample, matching sets
  // would prove less than the test claims.
  ASSERT_EQ(movie_forms.size(), 4u) << "the sample has watched movies of every form";
  ASSERT_TRUE(legacy_show) << "the sample has watched episodes of a legacy agent's show";

  WatchHistory history = call(get_watched);
  EXPECT_EQ(history.watched.movies, movies);
  EXPECT_EQ(history.imdb_only_movies, imdb_only_movies);
  EXPECT_EQ(history.watched.episodes, episodes);

  // The targets are kept in order of arrival and compared as a whole, so an extra, missing or
  // reordered request fails the test. For a show section the show list must come before the
  // episodes, because episodes are resolved through the ids it gives.
  std::vector<std::string> targets;
  for (const auto& request : servers.plex().requests()) {
    targets.push_back(request.target);
    EXPECT_EQ(request.header("X-Plex-Token"), "sample-plex-token");
    EXPECT_EQ(request.header("Accept"), "application/xml");
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"/library/sections",
                                               kMovies + "?viewCount%3E%3E=0&includeGuids=1",
                                               kShows, kEpisodes,
                                               "/library/sections/4/all?viewCount%3E%3E=0&includeGuids=1",
                                               "/library/sections/5/all?includeGuids=1",
                                               "/library/sections/5/all?type=4&viewCount%3E%3E=0"}))
      << "the music section is never asked";
}

// A table of small hand-written answers, each run through the whole of get_watched, so that a case
// covers the parsing together with the way shows and episodes are joined.
TEST_F(PlexClientTest, ReadsItemsAsPlexWritesThem) {
  struct Case {
    std::string name;
    std::string movies;    // items of the movie section
    std::string shows;     // items of the show list
    std::string episodes;  // items of the watched episodes
    Movies watched_movies;
    Episodes watched_episodes;
    // Has a default so that cases expecting no IMDb ids can leave it out.
    ImdbIds imdb_only_movies = {};
  };
  // Show 10 maps to 81189, its IMDb Guid being passed over. Show 11 has no TVDB id and so gets no
  // entry, just like key 12, which some episodes name but no show has.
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
      {"names that run on from or stop short of those read are other attributes", "", show,
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCounts="1" viewCoun="1"/>)"
       R"(<Video grandparentRatingKeys="11" grandparentRatingKey="10" parentIndexes="9" parentIndex="1")"
       R"( inde="7" index="2" viewCount="1"/>)",
       {}, {{81189, 1, 2}}},
      {"the same episode twice", "", show,
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="4"/>)",
       {}, {{81189, 1, 1}}},
      {"the legacy agents' own guids, with and without the language",
       R"(<Video ratingKey="1" guid="com.plexapp.agents.themoviedb://603?lang=en" type="movie" title="The Matrix" viewCount="1"/>)"
       R"(<Video ratingKey="2" guid="com.plexapp.agents.themoviedb://604" type="movie" viewCount="2"/>)"
       R"(<Video ratingKey="3" guid="com.plexapp.agents.imdb://tt0133093?lang=de" type="movie" viewCount="1"/>)",
       "", "", {603, 604}, {}, {"tt0133093"}},
      {"an IMDb id counts only where Plex gives no TMDB id",
       R"(<Video guid="plex://movie/5d776825880197001ec90b2e" viewCount="1"><Guid id="imdb://tt0234215"/></Video>)"
       R"(<Video guid="plex://movie/5d776825880197001ec90b2f" viewCount="1"><Guid id="imdb://tt0242653"/><Guid id="tmdb://605"/></Video>)"
       R"(<Video guid="com.plexapp.agents.themoviedb://606?lang=en" viewCount="1"><Guid id="imdb://tt0000606"/></Video>)",
       "", "", {605, 606}, {}, {"tt0234215"}},
      {"ids that do not parse skip their item only",
       R"(<Video guid="com.plexapp.agents.themoviedb://60x?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.imdb://0133093?lang=en" viewCount="1"/>)"
       R"(<Video guid="plex://movie/5d77" viewCount="1"><Guid id="imdb://tt12a"/></Video>)"
       R"(<Video guid="com.plexapp.agents.themoviedb" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.themoviedb://607?lang=en" viewCount="1"/>)",
       "", "", {607}, {}},
      {"personal media, local media, third-party agents and unwatched items name nothing",
       R"(<Video guid="com.plexapp.agents.none://8c3b2f1d7e6a5b4c?lang=xn" viewCount="1"/>)"
       R"(<Video guid="local://90001" viewCount="3"/>)"
       R"(<Video guid="com.plexapp.agents.hama://anidb-4321?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.themoviedb://608?lang=en"/>)",
       R"(<Directory ratingKey="30" guid="com.plexapp.agents.hama://tvdb-81189?lang=en" type="show"/>)"
       R"(<Directory ratingKey="31" guid="com.plexapp.agents.none://4c1f0e0c?lang=xn" type="show"/>)",
       R"(<Video grandparentRatingKey="30" guid="com.plexapp.agents.hama://tvdb-81189/1/1?lang=en" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="31" guid="com.plexapp.agents.none://4c1f0e0d?lang=xn" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="32" guid="local://77" parentIndex="1" index="1" viewCount="1"/>)",
       {}, {}},
      {"legacy TheTVDB shows; a Guid child wins over the show's own guid",
       "", R"(<Directory ratingKey="20" guid="com.plexapp.agents.thetvdb://81189?lang=en" type="show" title="Breaking Bad"/>)"
           R"(<Directory ratingKey="21" guid="com.plexapp.agents.thetvdb://79169?lang=en"><Guid id="tvdb://79168"/></Directory>)",
       R"(<Video grandparentRatingKey="20" guid="com.plexapp.agents.thetvdb://81189/1/3?lang=en" type="episode" parentIndex="1" index="3" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="21" guid="com.plexapp.agents.thetvdb://79169/2/1?lang=en" parentIndex="2" index="1" viewCount="1"/>)",
       {}, {{81189, 1, 3}, {79168, 2, 1}}},
      {"an episode's own guid where its show's id is not known otherwise",
       "", R"(<Directory ratingKey="22" guid="com.plexapp.agents.themoviedb://1396?lang=en"/>)"
           R"(<Directory ratingKey="23" guid="com.plexapp.agents.thetvdb://8118x?lang=en"/>)",
       R"(<Video grandparentRatingKey="22" guid="com.plexapp.agents.thetvdb://81189/2/5?lang=en" parentIndex="2" index="5" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="23" guid="com.plexapp.agents.thetvdb://73244/0/2?lang=en" viewCount="1"/>)"
       R"(<Video grandparentRatingKey="22" guid="com.plexapp.agents.themoviedb://1396/1/1?lang=en" parentIndex="1" index="1" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://81189/1?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://81189/x/1?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://81189/1/1/1?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://0/1/1?lang=en" viewCount="1"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://81189/3/3?lang=en"/>)"
       R"(<Video guid="com.plexapp.agents.thetvdb://81189/1/4" viewCount="1"/>)",
       {}, {{81189, 2, 5}, {73244, 0, 2}, {81189, 1, 4}}},
  };
  // Set once for all cases: one movie section and one show section, whose keys 1 and 2 match the
  // targets in the constants above.
  answer("/library/sections", R"(<Directory key="1" type="movie"/><Directory key="2" type="show"/>)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three answers are set in every round, even when the case has no items for them;
    // otherwise those of the previous case would still be served.
    answer(kMovies, c.movies);
    answer(kShows, c.shows);
    answer(kEpisodes, c.episodes);
    // All three sets are compared in each case, so an item that lands in the wrong set is noticed
    // as well as one that is lost.
    WatchHistory history = call(get_watched);
    EXPECT_EQ(history.watched.movies, c.watched_movies);
    EXPECT_EQ(history.watched.episodes, c.watched_episodes);
    EXPECT_EQ(history.imdb_only_movies, c.imdb_only_movies);
  }
}

// The section that will fail, 9, stands between the movie section 1 and the show section 2.
// Keeping the results of both shows that the loop goes on after a failure, not just that earlier
// results survive.
TEST_F(PlexClientTest, AFailingSectionLosesOnlyItself) {
  answer("/library/sections", R"(<Directory key="1" type="movie"/><Directory key="9" type="movie"/>)"
                              R"(<Directory key="2" type="show"/><Directory key="8" type="photo"/>)");
  answer(kMovies, R"(<Video viewCount="1"><Guid id="tmdb://603"/></Video>)");
  answer("/library/sections/9/all", R"(<Video viewCount="1"><Guid id="tmdb://604"/></Video>)");
  answer(kShows, R"(<Directory ratingKey="10"><Guid id="tvdb://81189"/></Directory>)");
  answer(kEpisodes, R"(<Video grandparentRatingKey="10" parentIndex="1" index="1" viewCount="1"/>)");
  // A run without faults first: it shows that 604 does arrive from section 9, so its absence below
  // comes from the fault.
  WatchHistory whole = call(get_watched);
  ASSERT_EQ(whole.watched.movies, (Movies{603, 604}));
  EXPECT_EQ(whole.failure, "");

  // An error status, a body that is no valid list, a lost connection and a timeout reach the
  // client as different exceptions, and each must be held within its section.
  const Fault faults[] = {Fault{.status = 500}, Fault{.malformed_body = true}, Fault{.drop_connection = true},
                          Fault{.delay = 30s}};
  for (const Fault& fault : faults) {
    servers.plex().set_fault("/library/sections/9/all", fault);
    WatchHistory history = call(get_watched);
    // Section 9 contributes nothing, not even items read before the trouble, because a section's
    // finds are added to the history only after its request has succeeded.
    EXPECT_EQ(history.watched.movies, (Movies{603}));
    EXPECT_EQ(history.watched.episodes, (Episodes{{81189, 1, 1}}));
    EXPECT_NE(history.failure, "") << "the history says it is not whole";
  }
  EXPECT_EQ(servers.plex().count("/library/sections/8/all"), 0u) << "photo sections are skipped";

  // The episode request fails after the show list was read: nothing of the
  // show section is kept.
  servers.plex().set_fault(kEpisodes, Fault{.status = 500});
  // Here the show list still succeeds and only the second request of the section fails. Section 9
  // keeps its last fault, so just the episodes are checked.
  EXPECT_TRUE(call(get_watched).watched.episodes.empty());
}

// Without the section list there is nothing to go through, so get_watched returns at once with
// empty sets and the reason in failure. It must not throw in any of these cases.
TEST_F(PlexClientTest, TroubleWithTheSectionListGivesNothing) {
  // The server refuses the wrong token with 401, and the failure text begins with that status.
  WatchHistory refused = call(get_watched, "wrong");
  EXPECT_EQ(refused.watched.movies.size(), 0u);
  EXPECT_TRUE(refused.failure.starts_with("HTTP 401: ")) << refused.failure;
  for (const Fault& fault : {Fault{.malformed_body = true}, Fault{.status = 500}, Fault{.delay = 30s}}) {
    servers.plex().set_fault("/library/sections", fault);
    WatchedSets watched = call(get_watched).watched;
    EXPECT_TRUE(watched.movies.empty());
    EXPECT_TRUE(watched.episodes.empty());
  }
  // The port is kept in a variable because the expected text names it. No server of the test
  // listens there, so this covers a connection that is never made, unlike the faults above, where
  // a server is reached.
  std::uint16_t port = testing::free_port();
  WatchHistory nobody = call_client<PlexClient>(get_watched, "127.0.0.1", port, std::string("t"), kShort);
  EXPECT_TRUE(nobody.watched.movies.empty() && nobody.watched.episodes.empty());
  EXPECT_TRUE(nobody.failure.starts_with("No answer from 127.0.0.1:" + std::to_string(port) + ": "))
      << nobody.failure;
}

// The connection test must fail for a wrong token, not only for a server that cannot be reached,
// so both are tried along with the good case.
TEST_F(PlexClientTest, ConnectionTestChecksTheToken) {
  // Turns either outcome into text, so that success and failure can be checked with the same kind
  // of comparison and a mismatch prints the actual error.
  auto error_of = [](const ConnectionTestResult& result) {
    const auto* failure = std::get_if<ConnectionFailure>(&result);
    return failure ? failure->error : "connected";
  };
  EXPECT_EQ(error_of(call(test_connection)), "connected");
  // The text goes on after the status with the HTML of the server's answer, so the prefix checks
  // both parts.
  EXPECT_TRUE(error_of(call(test_connection, "wrong")).starts_with("HTTP 401: <html>"))
      << "identity would have answered 200";
  std::uint16_t nobody = testing::free_port();
  EXPECT_TRUE(error_of(call_client<PlexClient>(test_connection, "127.0.0.1", nobody, std::string("t"), kShort))
                  .starts_with("No answer from 127.0.0.1:" + std::to_string(nobody) + ": "));
  // Checked last, after all the connection tests above, to show that none of them asked the
  // address that needs no token.
  EXPECT_EQ(servers.plex().count("/identity"), 0u);
}

}  // namespace
}  // namespace trovella::services
