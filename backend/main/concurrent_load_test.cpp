// The backend under load from many clients at once: copy runs (some of them
// to the same destination, some abandoned half-way) while the media routes
// fetch from the sample servers and the settings are read and saved. Every
// answer must still be right. Built with the sanitizers
// (scripts/build-checked.sh), this is where races and leaks between the
// event loop, the worker pool and the copy threads show.
#include "main/routes.hpp"
#include "sample_servers/sample_servers.hpp"
#include "testing/http_test_client.hpp"
#include "testing/sample_backend.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace trovella::main {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using testing::TempDir;

constexpr int kFiles = 4;
constexpr int kRuns = 6;         // to kRuns / 2 destinations: two runs share each
constexpr int kAbandoned = 2;    // runs whose client goes away at the first progress
constexpr int kMediaClients = 6;
constexpr int kRounds = 3;       // of every media request, per media client

std::string file_content(int file) { return std::string(256 * 1024 + file, static_cast<char>('a' + file)); }

std::string queue_body(const TempDir& dir, const std::filesystem::path& dest) {
  json::array items;
  for (int file = 0; file < kFiles; ++file) {
    std::string name = fmt::format("film-{}.mkv", file);
    items.push_back(json::object{{"id", fmt::format("movie-{}", file)},
                                 {"label", name},
                                 {"src_path", testing::utf8(dir / name)},
                                 {"dest_dir", testing::utf8(dest)},
                                 {"relative_path", name}});
  }
  return json::serialize(json::object{{"items", items}, {"skip_existing", false}});
}

// The event types of a copy run's stream, runs of "progress" left out.
std::vector<std::string> outline(std::string_view body) {
  std::vector<std::string> types;
  for (std::size_t at = 0; (at = body.find("data: ", at)) != std::string_view::npos; at += 6) {
    std::size_t end = body.find("\n\n", at);
    if (end == std::string_view::npos) break;
    std::string type(json::parse(body.substr(at + 6, end - at - 6)).at("type").as_string());
    if (type != "progress") types.push_back(type);
  }
  return types;
}

// Starts a run and goes away once its first progress report has come.
void abandon_run(std::uint16_t port, const std::string& body) {
  testing::HttpTestClient client(port);
  std::string request = fmt::format(
      "POST /api/queue/start HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n"
      "Content-Length: {}\r\n\r\n{}",
      port, body.size(), body);
  asio::write(client.socket(), asio::buffer(request));
  std::string received;
  char buffer[4096];
  boost::system::error_code ec;
  while (received.find("\"progress\"") == std::string::npos && !ec)
    received.append(buffer, client.socket().read_some(asio::buffer(buffer), ec));
  EXPECT_NE(received.find("\"progress\""), std::string::npos) << received;
}

TEST(ConcurrentLoad, CopyRunsAndMediaRequestsAtOnce) {
  TempDir dir;  // outlives the backend, whose abandoned copies may still be writing
  sample::SampleServers servers;
  testing::TestBackend backend(backend_routes(false), {},
                               {.chunk_size = 16 * 1024, .progress_interval = std::chrono::milliseconds(0)});
  backend.app().config_store.save_config(testing::settings_for(servers));
  const std::uint16_t port = backend.port();
  const std::string settings_text = testing::get(port, "/api/settings").body();

  for (int file = 0; file < kFiles; ++file)
    testing::write_file(dir / fmt::format("film-{}.mkv", file), file_content(file));
  auto destination = [&](int run) { return dir / fmt::format("drive-{}", run % (kRuns / 2)); };

  // What the media routes answer without load, to compare with.
  const std::vector<std::string> media_targets = {
      "/api/movies?refresh=true", "/api/shows?refresh=true", "/api/plex/watched",
      "/api/movies/tags", fmt::format("/api/shows/{}/episodes", servers.library().series[0].id)};
  std::vector<std::string> expected;
  for (const std::string& target : media_targets) expected.push_back(testing::get(port, target).body());

  std::vector<std::thread> clients;
  for (int run = 0; run < kRuns; ++run) {
    clients.emplace_back([&, run] {
      auto response = testing::post(port, "/api/queue/start", queue_body(dir, destination(run)));
      std::vector<std::string> types = outline(response.body());
      std::vector<std::string> wanted;
      for (int file = 0; file < kFiles; ++file) wanted.insert(wanted.end(), {"start", "done"});
      wanted.push_back("complete");
      EXPECT_EQ(types, wanted) << response.body();
    });
  }
  for (int run = 0; run < kAbandoned; ++run)
    clients.emplace_back([&, run] { abandon_run(port, queue_body(dir, dir / fmt::format("abandoned-{}", run))); });
  for (int client = 0; client < kMediaClients; ++client) {
    clients.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < media_targets.size(); ++i) {
          auto response = testing::get(port, media_targets[i]);
          EXPECT_EQ(response.result_int(), 200) << media_targets[i];
          EXPECT_EQ(response.body(), expected[i]) << media_targets[i];
        }
        auto saved = testing::post(port, "/api/settings", settings_text);
        EXPECT_EQ(saved.result_int(), 200) << saved.body();
        EXPECT_EQ(testing::get(port, "/api/settings").body(), settings_text);
        auto check = testing::post(port, "/api/queue/check", queue_body(dir, destination(0)));
        EXPECT_EQ(check.result_int(), 200) << check.body();
        auto scan = testing::get(port, testing::with_query("/api/storage/scan", "path", testing::utf8(dir.path())));
        EXPECT_EQ(scan.result_int(), 200) << scan.body();
      }
    });
  }
  for (std::thread& client : clients) client.join();

  for (int run = 0; run < kRuns / 2; ++run)
    for (int file = 0; file < kFiles; ++file)
      EXPECT_EQ(testing::read_file(destination(run) / fmt::format("film-{}.mkv", file)), file_content(file));
}

}  // namespace
}  // namespace trovella::main
