/*
 * Drives the saved queue route over HTTP against a running test backend and checks both the
 * answers and the files on disk. The first test follows a queue from no file, through two saves,
 * to refused bodies. The second plants unusable files behind the backend's back and checks the
 * notice, the renamed file and the log.
 */
#include "routers/saved_queue.hpp"

#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace trovella::routers {
namespace {

namespace json = boost::json;
namespace fs = std::filesystem;
using testing::TestBackend;

// A queue as the UI keeps it: a movie without a poster, and two picked
// episodes of a season of eight.
const json::value kQueue = json::parse(R"json({
  "movies": [{"id": 12, "title": "Amélie", "year": 2001, "tmdbId": 194, "genres": ["Comedy"], "tags": [],
              "filePath": "/data/movies/Amélie (2001)/Amélie.mkv", "fileSizeBytes": 4500000000,
              "quality": "Bluray-1080p", "posterUrl": null, "folderPath": "/data/movies/Amélie (2001)"}],
  "seasons": [{"seriesId": 7, "seriesTitle": "Example", "tvdbId": 70, "seasonNumber": 2, "unwatchedOnly": false,
               "seasonEpisodeCount": 8,
               "episodes": [{"id": 201, "seriesId": 7, "seasonNumber": 2, "episodeNumber": 3, "title": "Thaw",
                             "runtimeMinutes": 44, "filePath": "/data/tv/Example/Season 02/e03.mkv",
                             "fileSizeBytes": 1200000000},
                            {"id": 202, "seriesId": 7, "seasonNumber": 2, "episodeNumber": 4, "title": "",
                             "runtimeMinutes": 0, "filePath": "/data/tv/Example/Season 02/e04.mkv",
                             "fileSizeBytes": 1100000000}]}]})json");

// Compared with the raw response text, so key order and the absence of spaces count here.
const std::string kEmpty = R"({"queue":{"movies":[],"seasons":[]},"notice":null})";

// A status other than 200 is recorded but does not stop the helper, since gtest's fatal assertions
// cannot be used in a function that returns a value.
json::value saved(const TestBackend& backend) {
  auto response = testing::get(backend.port(), "/api/queue/saved");
  EXPECT_EQ(response.result_int(), 200);
  return json::parse(response.body());
}

TEST(SavedQueueRoutes, KeepTheLastQueuePutBesideTheSettings) {
  TestBackend backend;
  fs::path file = backend.config_path().parent_path() / "queue.json";
  EXPECT_EQ(testing::get(backend.port(), "/api/queue/saved").body(), kEmpty);
  EXPECT_FALSE(fs::exists(file)) << "reading creates nothing";

  auto put = testing::put(backend.port(), "/api/queue/saved", json::serialize(kQueue));
  EXPECT_EQ(put.result_int(), 204);
  EXPECT_EQ(put.body(), "");
  // Compares parsed values, so the key order of the answer does not matter, but null, empty and
  // zero fields must all survive the round trip.
  EXPECT_EQ(saved(backend), (json::object{{"queue", kQueue}, {"notice", nullptr}}));

  // Every save replaces the file whole, leaving nothing beside it.
  json::value smaller = kQueue;
  smaller.as_object()["seasons"] = json::array{};
  EXPECT_EQ(testing::put(backend.port(), "/api/queue/saved", json::serialize(smaller)).result_int(), 204);
  EXPECT_EQ(saved(backend).at("queue"), smaller);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The exact list also requires that no settings file has been written to this directory.
  EXPECT_EQ(names, (std::vector<std::string>{"queue.json"}));

  // A body that is no queue is refused and changes nothing.
  for (std::string body : {R"({"movies": {}})", R"({"seasons": [{"episodes": [{"id": "seven"}]}]})", "[]"}) {
    // The bodies go wrong at different depths: an object in place of the movie list, text as an
    // episode id, and an array as the outermost value.
    SCOPED_TRACE(body);
    EXPECT_EQ(testing::put(backend.port(), "/api/queue/saved", body).result_int(), 422);
  }
  EXPECT_EQ(saved(backend).at("queue"), smaller);
}

TEST(SavedQueueRoutes, ADamagedFileIsSetAsideAndTheQueueStartsEmpty) {
  TestBackend backend;
  testing::LogCapture log;
  fs::path file = backend.config_path().parent_path() / "queue.json";
  // The first text breaks off inside a key and is not JSON; the second parses, but its id is text.
  for (std::string damage : {R"({"movies": [{"id": 1, "ti)", R"({"movies": [{"id": "one"}]})"}) {
    SCOPED_TRACE(damage);
    testing::write_file(file, damage);
    json::value answer = saved(backend);
    EXPECT_EQ(answer.at("queue"), (json::object{{"movies", json::array{}}, {"seasons", json::array{}}}));
    std::string notice(answer.at("notice").as_string());
    EXPECT_TRUE(notice.starts_with("The saved queue could not be used, as ")) << notice;
    EXPECT_NE(notice.find("it was set aside as " + testing::utf8(file) + ".damaged"), std::string::npos) << notice;
    EXPECT_FALSE(fs::exists(file));
    // On the second pass the first pass's .damaged file is still there, so it has to be replaced.
    // The += changes a temporary copy, not file.
    EXPECT_EQ(testing::read_file(fs::path(file) += ".damaged"), damage);
    EXPECT_EQ(testing::get(backend.port(), "/api/queue/saved").body(), kEmpty) << "the notice is given once";
  }
  auto lines = log.lines();
  // One warning for each damaged text; the repeated reads add none.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("[WARNING] main: The saved queue") != std::string::npos; }),
            2);
}

}  // namespace
}  // namespace trovella::routers
