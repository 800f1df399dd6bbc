/*
 * Exercises the movie routes over HTTP on a sample backend, changing the saved settings or the
 * sample Radarr's faults between requests. Counting the requests that reach Radarr tells a cached
 * answer from a fetched one and a shared fetch from a separate one. The tests also fix how
 * failures differ: 502 for a Radarr that is unreachable or refuses the lists, 500 for unreadable
 * answers and unusable settings, and an empty list for refused tags.
 */
#include "routers/movies.hpp"

#include "testing/http_test_client.hpp"
#include "testing/sample_backend.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using sample::Fault;
using namespace std::chrono_literals;

class MoviesRoutes : public ::testing::Test {
 protected:
  // Counts requests that arrived, refused ones included; an attempt on a port without a listener
  // leaves no trace here. The list and the multi-file report both ask for this path.
  std::size_t radarr_calls() { return sample.servers.radarr().count("/api/v3/movie"); }
  // Radarr's settings point at a port where nothing listens.
  void stop_radarr() {
    // Only the settings change. The sample server keeps running, with its faults and its request
    // count.
    auto settings = sample.sample_settings();
    settings.radarr.port = testing::free_port();
    sample.save_settings(settings);
  }
  void start_radarr() { sample.save_settings(sample.sample_settings()); }

  testing::SampleBackend sample;
};

TEST_F(MoviesRoutes, TheListIsCachedUntilARefreshSucceeds) {
  auto first = sample.get("/api/movies");
  ASSERT_EQ(first.result_int(), 200);
  std::size_t with_files = 0;
  for (const auto& movie : sample.servers.library().movies) with_files += movie.has_file;
  EXPECT_EQ(json::parse(first.body()).as_array().size(), with_files);
  EXPECT_EQ(radarr_calls(), 1u);

  // Neither Radarr nor the settings are looked at again.
  testing::write_file(sample.backend.config_path(), "[]");
  EXPECT_EQ(sample.get("/api/movies").body(), first.body());
  EXPECT_EQ(radarr_calls(), 1u);

  stop_radarr();
  auto refresh = sample.get("/api/movies?refresh=true");
  EXPECT_EQ(refresh.result_int(), 502);
  EXPECT_TRUE(json::parse(refresh.body()).at("detail").as_string().starts_with("Radarr unavailable: Cannot connect"))
      << refresh.body();
  EXPECT_EQ(sample.get("/api/movies").body(), first.body()) << "a failed refresh keeps the list";

  start_radarr();
  // An unreadable body is not a failure of the HTTP client's category, so it ends in a 500 where
  // the refused connection gave a 502.
  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.malformed_body = true});
  auto malformed = sample.get("/api/movies?refresh=true");
  EXPECT_EQ(malformed.result_int(), 500);
  EXPECT_EQ(malformed.body(), "Internal Server Error");
  EXPECT_EQ(sample.get("/api/movies").body(), first.body());

  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.body = "[]"});
  EXPECT_EQ(sample.get("/api/movies?refresh=1").body(), "[]");
  EXPECT_EQ(sample.get("/api/movies").body(), "[]") << "an empty list is a list";
  // The first fetch, the malformed one and the empty list make three. The refresh while stopped
  // never reached the server, and the plain requests were served from the cache.
  EXPECT_EQ(radarr_calls(), 3u);
  // The query is read before the cache is looked at, so a bad value is refused even though a list
  // is ready.
  EXPECT_EQ(sample.get("/api/movies?refresh=maybe").result_int(), 422);
}

TEST_F(MoviesRoutes, EveryCallTriesRadarrUntilAFetchSucceeds) {
  stop_radarr();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(sample.get("/api/movies").result_int(), 502);
  start_radarr();
  EXPECT_EQ(sample.get("/api/movies").result_int(), 200);
  // Two failed fetches left the cache empty, so the third request fetched too, and it is the only
  // one that reached the server.
  EXPECT_EQ(radarr_calls(), 1u);
}

// At the first start the UI asks for the movie list and the watched state at
// once; the watched route needs the list too (Plex knows some movies by IMDb
// id only). One fetch serves both, unless the settings changed meanwhile.
TEST_F(MoviesRoutes, RequestsMeanwhileShareOneFetchWithTheSameSettings) {
  // The delay holds the first fetch open for half a second. The second request starts about 100 ms
  // in, well before that fetch can finish and fill the cache.
  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.delay = 500ms});
  auto list = std::async(std::launch::async, [&] { return sample.get("/api/movies"); });
  std::this_thread::sleep_for(100ms);
  auto watched = sample.get("/api/plex/watched");
  EXPECT_EQ(list.get().result_int(), 200);
  EXPECT_EQ(watched.result_int(), 200);
  EXPECT_EQ(radarr_calls(), 1u);

  // The delay is still set, so this refresh, begun with the right key, is under way when the
  // settings change. The next one carries another key and cannot join it; its refusal must not
  // disturb the first.
  auto refresh = std::async(std::launch::async, [&] { return sample.get("/api/movies?refresh=true"); });
  std::this_thread::sleep_for(100ms);
  auto settings = sample.sample_settings();
  settings.radarr.api_key = "wrong";
  sample.save_settings(settings);
  EXPECT_EQ(sample.get("/api/movies?refresh=true").result_int(), 502) << "a fetch of its own";
  EXPECT_EQ(refresh.get().result_int(), 200);
  // One shared fetch from the first half, then two separate refreshes.
  EXPECT_EQ(radarr_calls(), 3u);
}

TEST_F(MoviesRoutes, AWrongKeyEmptiesTheTagsAndFailsTheLists) {
  auto tags = sample.get("/api/movies/tags");
  EXPECT_EQ(tags.result_int(), 200);
  // The label checks that text outside ASCII comes through unchanged.
  EXPECT_EQ(json::parse(tags.body()).at(4), (json::object{{"id", 5}, {"label", "français"}}));

  auto settings = sample.sample_settings();
  settings.radarr.api_key = "wrong";
  sample.save_settings(settings);
  // The same 401 has three outcomes: tags turn it into an empty list with status 200, the movie
  // list gives a 502 with the HTTP client's own text, and the report gives a 502 with a message of
  // its own.
  tags = sample.get("/api/movies/tags");
  EXPECT_EQ(tags.result_int(), 200);
  EXPECT_EQ(tags.body(), "[]");

  auto movies = sample.get("/api/movies?refresh=true");
  EXPECT_EQ(movies.result_int(), 502);
  EXPECT_EQ(json::parse(movies.body()).at("detail").as_string(),
            "Radarr unavailable: Client error '401 Unauthorized' for url '" +
                sample.servers.radarr().address() + "/api/v3/movie'");

  auto report = sample.get("/api/movies/multi-file");
  EXPECT_EQ(report.result_int(), 502);
  EXPECT_EQ(report.body(), R"({"detail":"Radarr error: 401"})");
}

TEST_F(MoviesRoutes, UnusableSettingsEndInTheGenericFailure) {
  auto settings = sample.sample_settings();
  settings.radarr.base_url = "radarr";  // runs into the port
  sample.save_settings(settings);
  for (std::string target : {"/api/movies", "/api/movies/tags", "/api/movies/multi-file"}) {
    auto response = sample.get(target);
    EXPECT_EQ(response.result_int(), 500) << target;
    EXPECT_EQ(response.body(), "Internal Server Error");
  }
  // The address already fails while it is being put together, so nothing is sent on any path.
  EXPECT_EQ(sample.servers.radarr().requests().size(), 0u);
}

TEST_F(MoviesRoutes, MultiFileReportsFoldersAboveFivePercentSortedByTitle) {
  // With a size of 1000 the limit is 1050: folders of 1060 and 1100 are above it, one of 1050 is
  // not. A missing or null size counts as 0, so 2000 and 1 are reported, while the 2007 movie
  // compares 0 with 0 and is left out. Gamma has no file and Delta a null one, so both are
  // skipped.
  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.body = R"([
      {"title": "alpha", "year": 2001, "sizeOnDisk": 1060, "hasFile": true, "movieFile": {"relativePath": "a.mkv", "size": 1000}},
      {"title": "Beta", "year": 2002, "sizeOnDisk": 2000, "hasFile": true, "movieFile": {"relativePath": "b.mkv"}},
      {"title": "Alpha", "year": 2003, "sizeOnDisk": 1050, "hasFile": true, "movieFile": {"relativePath": "c.mkv", "size": 1000}},
      {"title": "Alpha", "year": 2004, "sizeOnDisk": 1100, "hasFile": true, "movieFile": {"relativePath": "d.mkv", "size": 1000}},
      {"title": "Gamma", "year": 2005, "sizeOnDisk": 5000, "hasFile": false},
      {"title": "Delta", "year": 2006, "sizeOnDisk": 5000, "hasFile": true, "movieFile": null},
      {"title": "Alpha", "year": 2007, "hasFile": true, "movieFile": {"relativePath": "e.mkv", "size": 0}},
      {"title": "Alpha", "year": 2008, "sizeOnDisk": 1, "hasFile": true, "movieFile": {"relativePath": "f.mkv", "size": null}}])"});
  auto response = sample.get("/api/movies/multi-file");
  ASSERT_EQ(response.result_int(), 200);
  // Capitals sort before small letters, so Beta precedes alpha. The two Alphas keep the order in
  // which Radarr sent them, because the sort is stable.
  EXPECT_EQ(json::parse(response.body()), json::parse(R"([
      {"title":"Alpha","year":2004,"importedFile":"d.mkv","importedSizeBytes":1000,"folderSizeBytes":1100,"extraBytes":100},
      {"title":"Alpha","year":2008,"importedFile":"f.mkv","importedSizeBytes":0,"folderSizeBytes":1,"extraBytes":1},
      {"title":"Beta","year":2002,"importedFile":"b.mkv","importedSizeBytes":0,"folderSizeBytes":2000,"extraBytes":2000},
      {"title":"alpha","year":2001,"importedFile":"a.mkv","importedSizeBytes":1000,"folderSizeBytes":1060,"extraBytes":60}])"));

  sample.servers.radarr().set_fault("/api/v3/movie", Fault{.status = 203, .body = "[]"});
  EXPECT_EQ(sample.get("/api/movies/multi-file").body(), R"({"detail":"Radarr error: 203"})");
  // With no sizeOnDisk this movie would not be reported (0 against 5.25), yet it fails the whole
  // report, because an element is read before its sizes are compared.
  sample.servers.radarr().set_fault("/api/v3/movie",
                                    Fault{.body = R"([{"title": "T", "year": 1, "hasFile": true, "movieFile": {"size": 5}}])"});
  EXPECT_EQ(sample.get("/api/movies/multi-file").result_int(), 500) << "relativePath is required";
}

}  // namespace
}  // namespace trovella::routers
