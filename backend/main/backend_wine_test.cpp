// The Windows backend, backend.exe, driven over loopback as the desktop
// program and the web UI drive it: start-up, the settings, the media routes
// against the sample servers, the storage routes and a queue run with its
// progress. This program is itself a Windows program, run under Wine by
// scripts/test-windows.sh, so that the backend's connections come from a
// Windows process of its own user, as its check of the peer requires.
#include "platform/paths.hpp"
#include "platform/utf8_paths.hpp"
#include "services/part_file.hpp"
#include "sample_servers/sample_servers.hpp"
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <thread>

namespace trovella::main {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing::ChildProcess;
using testing::TempDir;

// The program sits in a folder with accented and non-Latin letters, like a
// user's temporary folder under such a name; its log and settings go there.
class BackendUnderWine : public ::testing::Test {
 protected:
  // The suite runs one backend and one set of sample servers for all its tests, so saved settings,
  // the log and copied files carry over from test to test. Nothing is asserted here about the
  // start: a backend that never answers leaves up at false, and SetUp reports it.
  static void SetUpTestSuite() {
    shared_ = new Shared;
    fs::create_directories(shared_->exe_dir);
    // The backend built beside this program.
    fs::copy_file(platform::executable_path().parent_path() / "backend.exe",
                  shared_->exe_dir / "backend.exe");
    // The files go to the folder that settings() gives as the local prefix, so that the paths the
    // sample servers report can be mapped onto real files.
    shared_->servers.library().write_files(shared_->dir / "media");
    shared_->port = testing::free_port();
    shared_->backend = std::make_unique<ChildProcess>(
        shared_->exe_dir / "backend.exe", std::vector<std::string>{"--port", std::to_string(shared_->port)},
        shared_->dir / "backend");
    // A refused connection throws and costs a pause of 100 ms, so a backend that stays unreachable
    // is given 300 pauses, at least 30 seconds, before the loop ends with up still false.
    for (int attempt = 0; attempt < 300 && !shared_->up; ++attempt) {
      try {
        shared_->up = testing::get(shared_->port, "/api/health").result_int() == 200;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }

  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  // A fatal failure in SetUp keeps the test's body from running, so a backend that did not start
  // shows its own error output instead of a series of failed requests.
  void SetUp() override { ASSERT_TRUE(shared_->up) << shared_->backend->err(); }

  static testing::Answer get(std::string_view target) { return testing::get(shared_->port, target); }
  static testing::Answer post(std::string_view target, const json::value& body) {
    return testing::post(shared_->port, target, json::serialize(body));
  }

  // The two prefix pairs name the same folder in different forms: Radarr's has no separator at the
  // end, Sonarr's has one on both sides and its remote part differs in case.
  json::value settings() const {
    const auto& options = shared_->servers.options();
    // The name of the secret is a parameter because Plex's entry calls it "token" while the other
    // two call it "api_key".
    auto server = [&](std::uint16_t port, std::string_view secret_name, const std::string& secret) {
      return json::object{{"host", "127.0.0.1"}, {"port", port}, {secret_name, secret}};
    };
    return json::object{
        {"plex", server(shared_->servers.plex().port(), "token", options.plex_token)},
        {"sonarr", server(shared_->servers.sonarr().port(), "api_key", options.api_key)},
        {"radarr", server(shared_->servers.radarr().port(), "api_key", options.api_key)},
        {"storage",
         {{"movies_path", testing::utf8(drive() / platform::path_from_utf8("Filme Schön"))},
          {"tv_path", testing::utf8(drive() / platform::path_from_utf8("Séries 日本"))},
          {"radarr_remote_prefix", "/data/media"},
          {"radarr_local_prefix", testing::utf8(shared_->dir / "media")},
          {"sonarr_remote_prefix", "/DATA/Media/"},
          {"sonarr_local_prefix", testing::utf8(shared_->dir / "media") + "\\"}}}};
  }

  // The destination of the copies. The fixture does not create it, so the queue run starts without
  // the folder.
  static fs::path drive() { return shared_->dir / "Clé USB"; }

  // The order of the members matters: exe_dir is built from dir, and destruction goes backwards,
  // so the process object goes before the servers it talks to and before the folder that holds its
  // executable.
  struct Shared {
    TempDir dir;
    fs::path exe_dir = dir / "Amélie 日本" / "trvl-backend";
    sample::SampleServers servers;
    std::uint16_t port = 0;
    std::unique_ptr<ChildProcess> backend;
    bool up = false;
  };
  // GoogleTest makes a new fixture object for each test, so what outlives a test has to be static.
  static Shared* shared_;
};

BackendUnderWine::Shared* BackendUnderWine::shared_ = nullptr;

TEST_F(BackendUnderWine, LogsItsStartBesideItselfWithWindowsLineEnds) {
  std::string log = testing::read_file(shared_->exe_dir / "app.log");
  // regex_match has to cover the whole file, so this also checks that the start line is the only
  // record. A record logged by a test that ran earlier would make it fail.
  EXPECT_TRUE(std::regex_match(
      log, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[INFO\] main: Starting Trovella backend\r\n)")))
      << log;
  EXPECT_EQ(get("/").result_int(), 200) << "the embedded UI is served";
}

TEST_F(BackendUnderWine, SavesSettingsWithProtectedSecretsAndWindowsLineEnds) {
  auto saved = post("/api/settings", settings());
  ASSERT_EQ(saved.result_int(), 200) << saved.body();
  // The route gives the secret back in clear, while the file read below must hold it only in its
  // protected form.
  json::value answer = json::parse(get("/api/settings").body());
  EXPECT_EQ(answer.at("radarr").at("api_key"), json::value(shared_->servers.options().api_key));
  EXPECT_EQ(answer.at("storage").at("tv_path"), settings().at("storage").at("tv_path"));

  std::string file = testing::read_file(shared_->exe_dir / "config.json");
  EXPECT_TRUE(file.starts_with("{\r\n  \"plex\": {\r\n")) << file;
  EXPECT_EQ(file.find(shared_->servers.options().api_key), std::string::npos) << "no secret in clear";
  EXPECT_NE(file.find("\"api_key\": \"trvl:v1:"), std::string::npos);
  EXPECT_NE(file.find("Filme Sch\\u00f6n"), std::string::npos);
}

TEST_F(BackendUnderWine, MediaRoutesAgainstTheSampleServers) {
  // Each test that needs the settings posts them itself, so it can also be run alone.
  ASSERT_EQ(post("/api/settings", settings()).result_int(), 200);
  const sample::SampleLibrary& library = shared_->servers.library();
  auto movies = get("/api/movies?refresh=true");
  ASSERT_EQ(movies.result_int(), 200) << movies.body();
  std::size_t with_files = 0;
  // has_file adds 0 or 1, so this counts the movies with a file; the route is expected to leave
  // out the others.
  for (const auto& movie : library.movies) with_files += movie.has_file;
  EXPECT_EQ(json::parse(movies.body()).as_array().size(), with_files);

  auto shows = get("/api/shows?refresh=true");
  ASSERT_EQ(shows.result_int(), 200) << shows.body();
  // A series counts when some season above 0 has a file; one whose only files are in season 0 is
  // expected to be missing from the list.
  std::size_t listed = std::count_if(library.series.begin(), library.series.end(), [](const auto& series) {
    return std::any_of(series.seasons.begin(), series.seasons.end(),
                       [&](int season) { return season > 0 && series.file_count(season) > 0; });
  });
  EXPECT_EQ(json::parse(shows.body()).as_array().size(), listed) << "series with episodes on disk";
  const sample::SampleSeries& series = library.series.front();
  auto episodes = get("/api/shows/" + std::to_string(series.id) + "/episodes");
  ASSERT_EQ(episodes.result_int(), 200) << episodes.body();
  EXPECT_FALSE(json::parse(episodes.body()).as_array().empty());

  auto watched = get("/api/plex/watched");
  ASSERT_EQ(watched.result_int(), 200);
  EXPECT_FALSE(json::parse(watched.body()).at("movies").as_array().empty());
  for (std::string_view tags : {"/api/movies/tags", "/api/shows/tags"})
    EXPECT_EQ(get(tags).result_int(), 200) << tags;
}

// Items as the web UI builds them from the movie list: the server's path, the
// movies folder, the last two parts of the path.
json::array movie_items(const json::array& movies, std::size_t count, const std::string& dest_dir) {
  json::array items;
  for (const json::value& movie : movies) {
    // Stops at count items. A shorter list gives fewer, which the caller checks by the size.
    if (items.size() == count) break;
    std::string path(movie.at("filePath").as_string());
    // For "/data/media/Movies/Film/film.mkv", file is the slash before "film.mkv" and folder the
    // one before "Film", so relative_path becomes "Film/film.mkv".
    std::size_t file = path.rfind('/'), folder = path.rfind('/', file - 1);
    items.push_back(json::object{{"id", "movie-" + std::to_string(movie.at("id").as_int64())},
                                 {"label", movie.at("title")},
                                 {"src_path", path},
                                 {"dest_dir", dest_dir},
                                 {"relative_path", path.substr(folder + 1)}});
  }
  return items;
}

TEST_F(BackendUnderWine, QueueCheckAndRunWithProgress) {
  ASSERT_EQ(post("/api/settings", settings()).result_int(), 200);
  json::value saved = json::parse(get("/api/settings").body());
  const json::object& storage = saved.at("storage").as_object();
  json::array movies = json::parse(get("/api/movies").body()).as_array();
  json::array items = movie_items(movies, 3, std::string(storage.at("movies_path").as_string()));
  ASSERT_EQ(items.size(), 3u);
  json::object request{{"items", items}};
  // The prefixes travel in the request beside the items. With them the backend can turn a src_path
  // such as "/data/media/..." into a file under the local media folder.
  for (std::string_view key : {"radarr_remote_prefix", "radarr_local_prefix", "sonarr_remote_prefix",
                               "sonarr_local_prefix"})
    request[key] = storage.at(key);

  // The expected size is worked out from the files themselves: the 12 characters of "/data/media/"
  // are cut off and the rest is looked up under the media folder.
  std::int64_t total = 0;
  for (const json::value& item : items) {
    std::string path(item.at("src_path").as_string());
    total += static_cast<std::int64_t>(
        fs::file_size(shared_->dir / "media" / platform::path_from_utf8(path.substr(std::string("/data/media/").size()))));
  }
  auto check = post("/api/queue/check", request);
  ASSERT_EQ(check.result_int(), 200) << check.body();
  json::value checked = json::parse(check.body());
  // The sample movies have subtitle files, some in a folder of their own.
  const json::object& subtitles = checked.at("item_subtitles").as_object();
  // item_subtitles is keyed by item id, and each entry carries the bytes of that item's subtitles.
  std::int64_t subtitle_bytes = 0;
  for (const auto& figures : subtitles) subtitle_bytes += figures.value().at("bytes").as_int64();
  EXPECT_GT(subtitle_bytes, 0) << check.body();
  // Nothing has been copied yet, so the whole of every movie and subtitle is still needed.
  EXPECT_EQ(checked.at("needed_bytes"), total + subtitle_bytes) << check.body();

  auto run = post("/api/queue/start", request);
  ASSERT_EQ(run.result_int(), 200);
  std::vector<std::string> types;
  std::map<std::string, std::vector<std::string>> subtitles_copied;  // item id -> paths
  // Each event is "data: ", its JSON and an empty line. For "data: {}\n\n" at 0 the end is found
  // at 8, and 8 - 0 - 6 leaves the 2 characters of "{}". Adding 6 moves the search past this
  // marker to the next one.
  for (std::size_t at = 0; (at = run.body().find("data: ", at)) != std::string::npos; at += 6) {
    json::value event = json::parse(run.body().substr(at + 6, run.body().find("\n\n", at) - at - 6));
    std::string type(event.at("type").as_string());
    if (type == "error") ADD_FAILURE() << event;
    if (type == "subtitle") {
      EXPECT_EQ(event.at("outcome"), "done") << event;
      subtitles_copied[std::string(event.at("id").as_string())].emplace_back(event.at("path").as_string());
    }
    // Repeated progress or subtitle events in a row are kept once, since their number may vary:
    // start, progress, progress, subtitle, subtitle, done becomes start, progress, subtitle, done.
    // Other types are kept each time, so a doubled "done" would show.
    if ((type != "progress" && type != "subtitle") || types.empty() || types.back() != type) types.push_back(type);
  }
  // Items are expected one after another in the order of the request, with a subtitle step only
  // where the check listed subtitles, and a single "complete" at the end.
  std::vector<std::string> expected_types;
  for (const json::value& item : items) {
    expected_types.insert(expected_types.end(), {"start", "progress"});
    if (subtitles.contains(item.at("id").as_string())) expected_types.push_back("subtitle");
    expected_types.push_back("done");
  }
  expected_types.push_back("complete");
  EXPECT_EQ(types, expected_types);
  // Radarr lists one in a folder below the movie's, which is made at the destination.
  EXPECT_TRUE(std::ranges::any_of(subtitles_copied, [](const auto& item) {
    return std::ranges::any_of(item.second, [](const std::string& path) { return path.starts_with("Subs"); });
  }));
  for (const json::value& item : items) {
    fs::path copied = drive() / platform::path_from_utf8("Filme Schön") /
                      platform::path_from_utf8(item.at("relative_path").as_string());
    EXPECT_TRUE(fs::exists(copied)) << copied;
    EXPECT_FALSE(fs::exists(services::PartFile::part_path(copied)));
    // Subtitle paths are relative to the movie's own folder. For an item without subtitles,
    // operator[] adds an empty list and the loop does nothing.
    for (const std::string& path : subtitles_copied[std::string(item.at("id").as_string())])
      EXPECT_TRUE(fs::is_regular_file(copied.parent_path() / platform::path_from_utf8(path))) << path;
  }
  // The same request once more: all three movies are now in place, so the check must count each as
  // skipped.
  json::value again = json::parse(post("/api/queue/check", request).body());
  EXPECT_EQ(again.at("skipped_count"), 3) << again;

  std::string movies_path(storage.at("movies_path").as_string());
  auto scan = get(testing::with_query("/api/storage/scan", "path", movies_path));
  json::value scanned = json::parse(scan.body());
  // The subtitles lie in the same folder tree, yet only the three movies are expected in the
  // count.
  EXPECT_EQ(scanned.at("fileCount"), 3) << scan.body();
  std::string relative(scanned.at("files").at(0).at("relativePath").as_string());
  // Each movie was copied into a folder of its own, so its relative path must contain a separator.
  EXPECT_NE(relative.find('\\'), std::string::npos) << "Windows separators: " << relative;
}

TEST_F(BackendUnderWine, DiskFiguresByTheDriveOfAPath) {
  // Neither of the last two folders exists. The route is still expected to give the figures of the
  // drive and to repeat the path as it was asked.
  std::string missing_folder = testing::utf8(drive() / "Neuer Ordner" / "tiefer");
  auto disk = get(testing::with_query("/api/storage/disk", "path", missing_folder));
  ASSERT_EQ(disk.result_int(), 200) << disk.body();
  json::value figures = json::parse(disk.body());
  EXPECT_EQ(figures.at("path"), json::value(missing_folder));
  EXPECT_GT(figures.at("totalBytes").as_int64(), 0);
  // This needs a Wine setup without a drive Q:, so that no existing parent folder can supply the
  // figures.
  auto nowhere = get(testing::with_query("/api/storage/disk", "path", "Q:\\Films"));
  EXPECT_EQ(nowhere.result_int(), 404) << nowhere.body();
  EXPECT_EQ(json::parse(nowhere.body()).at("detail"), "Path not found: Q:\\Films");
}

}  // namespace
}  // namespace trovella::main
