/*
 * Runs SonarrClient against the local Sonarr of SampleServers and checks the records it builds. A
 * test lets the sample library answer, or first puts a body of its own in place through `answer`,
 * then sends a client call through `call`. The results are compared with the sample library, or
 * with JSON written in the test. What the server recorded of the requests is read after the call
 * it belongs to.
 */
#include "services/sonarr.hpp"

#include "records/record_writer.hpp"
#include "sample_servers/sample_servers.hpp"
#include "services/answer_reader.hpp"
#include "testing/http_test_client.hpp"
#include "testing/run_coroutine.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::services {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using sample::Fault;
using testing::call_client;

// The series get_series hands on, in order.
const auto get_series = [](SonarrClient& sonarr) -> boost::asio::awaitable<std::vector<SonarrSeries>> {
  // The client hands out series one at a time through a callback. The vector lives in this
  // coroutine's frame, so the reference the callback holds stays valid until the awaited call
  // ends.
  std::vector<SonarrSeries> listed;
  co_await sonarr.get_series([&listed](const SonarrSeries& series) { listed.push_back(series); });
  co_return listed;
};
constexpr auto test_connection = [](SonarrClient& sonarr) { return sonarr.test_connection(); };
constexpr auto kShort = http::ClientTimeouts::all(300ms);

// The id is captured by value, since the returned lambda outlives this function's parameter.
auto get_episodes(std::int64_t series_id) {
  return [series_id](SonarrClient& sonarr) { return sonarr.get_episodes(series_id); };
}

// GoogleTest builds a new fixture for each test, so bodies set with `answer` and recorded requests
// do not carry over. That is why requests().at(0) is the first request of the running test.
class SonarrClientTest : public ::testing::Test {
 protected:
  // `what` is a template parameter because each lambda has a type of its own. The default key is
  // the one the sample Sonarr accepts; a test passes "wrong" to be refused.
  template <class Call>
  auto call(Call what, std::string api_key = "sample-api-key") {
    return call_client<SonarrClient>(what, "127.0.0.1", servers.sonarr().port(), api_key, std::string(), kShort);
  }
  // `key` is the path without its query: "/api/v3/episode" also answers the request for
  // "/api/v3/episode?seriesId=1&includeEpisodeFile=true". Setting the same key again replaces the
  // body, which the loops over cases rely on.
  void answer(const std::string& key, std::string body) {
    servers.sonarr().set_fault(key, Fault{.body = std::move(body)});
  }

  sample::SampleServers servers;
};

// Walks the library and the client's list side by side. `at` moves on only for a series that
// should be listed, so a wrong order, a missing series or one wrongly kept shows up as a mismatch.
TEST_F(SonarrClientTest, ListsTheSeriesOfARealAnswer) {
  std::vector<SonarrSeries> listed = call(get_series);
  std::size_t at = 0, dropped = 0;
  for (const sample::SampleSeries& series : servers.library().series) {
    SCOPED_TRACE(series.title);
    // The seasons a record should hold: numbered above 0 and with at least one file. Specials
    // (season 0) do not count, even when they have files.
    std::vector<int> seasons;
    for (int season : series.seasons)
      if (season > 0 && series.file_count(season) > 0) seasons.push_back(season);
    if (seasons.empty()) {
      ++dropped;
      continue;
    }
    // Stops the test before listed[at] could read past the end, when the client gave fewer series
    // than expected.
    ASSERT_LT(at, listed.size());
    const SonarrSeries& record = listed[at++];
    EXPECT_EQ(record.id, series.id);
    EXPECT_EQ(record.title, series.title);
    // A missing year stays missing, while a missing network or runtime below becomes "" or 0.
    EXPECT_EQ(record.year, series.year ? std::optional<std::int64_t>(*series.year) : std::nullopt);
    EXPECT_EQ(record.tvdbId, series.tvdb_id);
    EXPECT_EQ(record.genres, series.genres);
    EXPECT_EQ(record.network, series.network.value_or(""));
    EXPECT_EQ(record.sizeOnDisk, series.size_on_disk());
    EXPECT_EQ(record.posterUrl.has_value(), series.has_poster);
    EXPECT_EQ(record.tags, series.tags);
    EXPECT_EQ(record.runtimeMinutes, series.runtime.value_or(0));
    ASSERT_EQ(record.seasons.size(), seasons.size());
    for (std::size_t i = 0; i < seasons.size(); ++i) {
      EXPECT_EQ(record.seasons[i].seasonNumber, seasons[i]);
      EXPECT_EQ(record.seasons[i].episodeFileCount, series.file_count(seasons[i]));
      EXPECT_EQ(record.seasons[i].totalEpisodeCount, series.episode_count(seasons[i]));
      EXPECT_EQ(record.seasons[i].sizeOnDisk, series.size_on_disk(seasons[i]));
    }
  }
  // Nothing may follow the last expected series.
  EXPECT_EQ(at, listed.size());
  // Guards the sample data: without at least one dropped series, the loop would not test the
  // dropping at all.
  EXPECT_GT(dropped, 0u) << "the sample has series with files among specials only";
  // Shows that the records checked above were read from a compressed answer.
  EXPECT_TRUE(servers.sonarr().requests().at(0).answered_with_gzip);
}

TEST_F(SonarrClientTest, BuildsSeriesFromPresentAndMissingKeys) {
  // The least that keeps a series listed: a season above 0 with files. Its missing
  // totalEpisodeCount and sizeOnDisk become 0 in `defaults`.
  const std::string season_1 = R"({"seasonNumber": 1, "statistics": {"episodeFileCount": 2}})";
  // Absent keys, nulls and a runtime of 0 all lead to this same record. Year and poster stay null;
  // the other optional values become 0, "" or an empty list.
  const std::string defaults =
      R"({"id":1,"title":"Ça","year":null,"tvdbId":0,"genres":[],"network":"","sizeOnDisk":0,)"
      R"("posterUrl":null,"tags":[],"runtimeMinutes":0,)"
      R"("seasons":[{"seasonNumber":1,"episodeFileCount":2,"totalEpisodeCount":0,"sizeOnDisk":0}]})";
  struct Case {
    std::string name;
    std::string series;  // one element of Sonarr's series list
    std::string record;  // what get_series gives; "" when the series is dropped
  };
  // With seasons 0, 1 and 2 holding 1, 0 and 4 files, only season 2 is kept, yet the series'
  // sizeOnDisk stays 900: it comes from the series' own statistics, not from the 800 of the
  // seasons kept. In "every key" the poster is the second image, so it must be chosen by coverType
  // and not by position.
  const Case cases[] = {
      {"only the required keys", R"({"id": 1, "title": "Ça", "seasons": [)" + season_1 + "]}", defaults},
      {"nulls where values may be missing",
       R"({"id": 1, "title": "Ça", "year": null, "tvdbId": null, "network": null, "runtime": null,
           "statistics": null, "images": null, "genres": null, "tags": null, "seasons": [)" + season_1 + "]}",
       defaults},
      {"runtime 0", R"({"id": 1, "title": "Ça", "runtime": 0, "seasons": [)" + season_1 + "]}", defaults},
      {"every key",
       R"({"id": 1, "title": "Ça", "year": 2008, "tvdbId": 81189, "genres": ["Drama"], "network": "AMC",
           "statistics": {"sizeOnDisk": 900}, "tags": [3], "runtime": 47,
           "images": [{"coverType": "banner", "remoteUrl": "http://b"}, {"coverType": "poster", "remoteUrl": "http://p"}],
           "seasons": [{"seasonNumber": 1, "statistics": {"episodeFileCount": 2, "totalEpisodeCount": 7, "sizeOnDisk": 400}}]})",
       R"({"id":1,"title":"Ça","year":2008,"tvdbId":81189,"genres":["Drama"],"network":"AMC","sizeOnDisk":900,)"
       R"("posterUrl":"http://p","tags":[3],"runtimeMinutes":47,)"
       R"("seasons":[{"seasonNumber":1,"episodeFileCount":2,"totalEpisodeCount":7,"sizeOnDisk":400}]})"},
      {"files among specials only",
       R"({"id": 1, "title": "Ça", "seasons": [{"seasonNumber": 0, "statistics": {"episodeFileCount": 3}},
                                               {"seasonNumber": 1, "statistics": {"episodeFileCount": 0}}]})",
       ""},
      {"a season between specials and an empty one",
       R"({"id": 1, "title": "Ça", "statistics": {"sizeOnDisk": 900}, "seasons": [
           {"seasonNumber": 0, "statistics": {"episodeFileCount": 1, "sizeOnDisk": 100}},
           {"seasonNumber": 1, "statistics": {"episodeFileCount": 0}},
           {"seasonNumber": 2, "statistics": {"episodeFileCount": 4, "totalEpisodeCount": 5, "sizeOnDisk": 800}}]})",
       R"({"id":1,"title":"Ça","year":null,"tvdbId":0,"genres":[],"network":"","sizeOnDisk":900,)"
       R"("posterUrl":null,"tags":[],"runtimeMinutes":0,)"
       R"("seasons":[{"seasonNumber":2,"episodeFileCount":4,"totalEpisodeCount":5,"sizeOnDisk":800}]})"},
      {"season statistics null", R"({"id": 1, "title": "Ça", "seasons": [{"seasonNumber": 1, "statistics": null}]})", ""},
      {"no seasons", R"({"id": 1, "title": "Ça"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer("/api/v3/series", "[" + c.series + "]");
    std::vector<SonarrSeries> series = call(get_series);
    if (c.record.empty()) {
      EXPECT_TRUE(series.empty());
    } else {
      ASSERT_EQ(series.size(), 1u);
      // Both sides are parsed, so spacing and the order of keys do not matter.
      EXPECT_EQ(json::parse(records::json_text(series[0])), json::parse(c.record));
    }
  }

  // The first lacks the title, the second a seasonNumber. Neither has a season with files, so both
  // would be dropped if they were well formed: a missing required key must throw even then.
  for (std::string broken : {R"([{"id": 1, "seasons": []}])", R"([{"id": 1, "title": "T", "seasons": [{"statistics": {}}]}])"}) {
    SCOPED_TRACE(broken);
    answer("/api/v3/series", broken);
    EXPECT_THROW(call(get_series), MalformedAnswer);
  }
}

TEST_F(SonarrClientTest, ListsTheEpisodesWithFiles) {
  const sample::SampleSeries& series = servers.library().series.at(0);
  std::vector<SonarrEpisode> episodes = call(get_episodes(series.id));
  // Pointers into the library's own episodes, which stay in place while the test runs.
  std::vector<const sample::SampleEpisode*> with_files;
  for (const auto& episode : series.episodes)
    if (episode.has_file) with_files.push_back(&episode);
  ASSERT_EQ(episodes.size(), with_files.size());
  for (std::size_t i = 0; i < episodes.size(); ++i) {
    EXPECT_EQ(episodes[i].id, with_files[i]->id);
    EXPECT_EQ(episodes[i].seriesId, series.id);
    EXPECT_EQ(episodes[i].seasonNumber, with_files[i]->season);
    EXPECT_EQ(episodes[i].episodeNumber, with_files[i]->number);
    EXPECT_EQ(episodes[i].title, with_files[i]->title);
    EXPECT_EQ(episodes[i].runtimeMinutes, with_files[i]->runtime.value_or(0));
    // The path is the server's own, the series' folder and the file name joined by "/"; it is not
    // mapped to this machine here.
    EXPECT_EQ(episodes[i].filePath, series.folder + "/" + with_files[i]->file_name);
    EXPECT_EQ(episodes[i].fileSizeBytes, with_files[i]->file_size);
  }
  // The query has to ask for the episode files, as the path and size checked above come with them.
  // Index 0 is the call made at the top of this test.
  EXPECT_EQ(servers.sonarr().requests().at(0).target,
            "/api/v3/episode?seriesId=" + std::to_string(series.id) + "&includeEpisodeFile=true");
  EXPECT_THROW(call(get_episodes(999)), http::StatusError) << "Sonarr answers 404 for a series it does not know";
}

// Episode 1 has no episodeFile, 2 an empty one, and 3 says hasFile false although a file is given;
// all three are left out. Episode 4 is kept with its null title and runtime as "" and 0, although
// get_series leaves season 0 out.
TEST_F(SonarrClientTest, BuildsEpisodesFromPresentAndMissingKeys) {
  answer("/api/v3/episode", R"([
      {"id": 1, "seriesId": 1, "seasonNumber": 1, "episodeNumber": 1, "hasFile": true},
      {"id": 2, "seriesId": 1, "seasonNumber": 1, "episodeNumber": 2, "hasFile": true, "episodeFile": {}},
      {"id": 3, "seriesId": 1, "seasonNumber": 1, "episodeNumber": 3, "hasFile": false,
       "episodeFile": {"path": "/x", "size": 1}},
      {"id": 4, "seriesId": 1, "seasonNumber": 0, "episodeNumber": 3, "title": null, "runtime": null,
       "hasFile": true, "episodeFile": {"path": "/tv/S/Specials/s.mkv", "size": 77}}])");
  std::vector<SonarrEpisode> episodes = call(get_episodes(1));
  ASSERT_EQ(episodes.size(), 1u) << "episodes without a file are left out";
  EXPECT_EQ(json::parse(records::json_text(episodes[0])),
            json::parse(R"({"id":4,"seriesId":1,"seasonNumber":0,"episodeNumber":3,"title":"",)"
                        R"("runtimeMinutes":0,"filePath":"/tv/S/Specials/s.mkv","fileSizeBytes":77})"))
      << "a special with a file is listed";

  // A file with a path but no size makes the whole answer malformed, whereas the empty episodeFile
  // above only left its episode out.
  answer("/api/v3/episode", R"([{"id": 1, "seriesId": 1, "seasonNumber": 1, "episodeNumber": 1,
                                "hasFile": true, "episodeFile": {"path": "/x"}}])");
  EXPECT_THROW(call(get_episodes(1)), MalformedAnswer);
}

TEST_F(SonarrClientTest, ConnectionTestIsTrueOnlyForAnAnswerOf200) {
  // The result is a variant: a ConnectionState means success, and another alternative means
  // failure. The connection test reports a refused key or an unreachable port in this way instead
  // of throwing.
  auto connected = [](const ConnectionTestResult& result) { return std::holds_alternative<ConnectionState>(result); };
  EXPECT_TRUE(connected(call(test_connection)));
  EXPECT_FALSE(connected(call(test_connection, "wrong")));
  EXPECT_FALSE(connected(call_client<SonarrClient>(test_connection, "127.0.0.1", testing::free_port(),
                                                   std::string("k"), std::string(), kShort)));
  // get_tags gives an empty list when the key is refused, unlike get_episodes, which throws on an
  // error status.
  EXPECT_TRUE(call([](SonarrClient& sonarr) { return sonarr.get_tags(); }, "wrong").empty());
}

}  // namespace
}  // namespace trovella::services
