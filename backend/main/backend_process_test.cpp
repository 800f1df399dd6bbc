// The backend executable as the shell starts it.
#include "platform/files.hpp"
#include "services/part_file.hpp"
#include "testing/child_process.hpp"
#include "testing/fifo.hpp"
#include "testing/http_test_client.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#ifndef _WIN32
#include "testing/other_user.hpp"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <thread>

namespace trovella::main {
namespace {

using testing::ChildProcess;
using testing::TempDir;

class BackendProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file(TROVELLA_BACKEND_EXE, exe);
  }
  ChildProcess start(std::vector<std::string> args) {
    return ChildProcess(exe, args, dir / ("run" + std::to_string(++runs)));
  }
  // Each line ends with the platform's line end.
  std::vector<std::string> log_lines() { return log_lines_in(exe.parent_path()); }
  std::vector<std::string> log_lines_in(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::string text = testing::read_file(folder / "app.log");
    const std::string_view end = platform::kLineEnd;
    for (std::size_t at = 0, next; at < text.size(); at = next + end.size()) {
      next = text.find(end, at);
      if (next == std::string::npos) {
        ADD_FAILURE() << "a line without its end: " << text.substr(at);
        break;
      }
      lines.push_back(text.substr(at, next - at));
    }
    return lines;
  }

  TempDir dir;
  // In a folder with accented and non-Latin letters, where its log goes too.
  std::filesystem::path exe =
      dir / "Zoë 日本" / std::filesystem::path(TROVELLA_BACKEND_EXE).filename();
  int runs = 0;
};

// Sends POST /api/queue/start with `body` on `client`, reading none of the
// answer.
void send_queue_start(testing::HttpTestClient& client, std::uint16_t port, const std::string& body) {
  std::string request = "POST /api/queue/start HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  boost::asio::write(client.socket(), boost::asio::buffer(request));
}

bool answers_health(std::uint16_t port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    try {
      return testing::get(port, "/api/health").body() == R"({"status":"ok"})";
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return false;
}

TEST_F(BackendProcess, ServesOnTheGivenPortAndLogsItsStart) {
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port), "--foo", "bar"});
  ASSERT_TRUE(answers_health(port));
  if (TROVELLA_UI_EMBEDDED) {
    EXPECT_EQ(testing::get(port, "/").result_int(), 200) << "the embedded UI is served";
  }
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[INFO\] main: Starting Trovella backend)")))
      << lines[0];

  std::optional<int> status = backend.stop();
  if (testing::kWindows && !status)
    GTEST_SKIP() << "Wine sends no console event to another process: backend_wine_tests stops "
                    "backend.exe with Ctrl+C instead";
  EXPECT_EQ(status, 0);
  EXPECT_NE(backend.out().find("\"GET /api/health HTTP/1.1\" 200"), std::string::npos)
      << "access lines go to standard output, not to the log";
}

// As the desktop program starts it: the settings and the log in the user's
// settings folder, where an earlier version's, beside the executable, move.
TEST_F(BackendProcess, KeepsSettingsAndLogInTheFolderItIsGiven) {
  const std::filesystem::path settings = dir / "Zoë 日本" / "settings";
  testing::write_file(exe.parent_path() / "config.json", R"({"radarr": {"host": "nas.local", "api_key": "k"}})");
  std::uint16_t port = testing::free_port();
  {
    ChildProcess earlier = start({"--port", std::to_string(port)});
    ASSERT_TRUE(answers_health(port));
    EXPECT_TRUE(earlier.kill());
  }
  ChildProcess backend = start({"--port", std::to_string(port), "--data-dir", testing::utf8(settings)});
  ASSERT_TRUE(answers_health(port));
  auto answer = boost::json::parse(testing::get(port, "/api/settings").body());
  EXPECT_EQ(answer.at("radarr").at("host"), "nas.local");
  EXPECT_EQ(answer.at("radarr").at("api_key"), "k");
  EXPECT_FALSE(std::filesystem::exists(exe.parent_path() / "config.json"));
  EXPECT_FALSE(std::filesystem::exists(exe.parent_path() / "app.log")) << "the earlier log went along";
  auto lines = log_lines_in(settings);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].ends_with("Starting Trovella backend")) << lines[1];
  EXPECT_NE(lines[2].find("[INFO] main: Moved the settings from "), std::string::npos) << lines[2];

  ASSERT_EQ(testing::post(port, "/api/settings", R"({"plex": {"host": "h"}})").result_int(), 200);
  EXPECT_TRUE(std::filesystem::exists(settings / "config.json"));
  EXPECT_FALSE(std::filesystem::exists(exe.parent_path() / "config.json"));
}

#ifndef _WIN32  // glibc's tunables, seen through /proc
std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(BackendProcess, RestartsItselfInPlaceWithItsAllocatorTuned) {
  if (std::getenv("GLIBC_TUNABLES") != nullptr) GTEST_SKIP() << "tunables of our own are kept as they are";
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_TRUE(answers_health(port)) << "the process that was started is the one that serves";
  std::string environment = whole_file("/proc/" + std::to_string(backend.pid()) + "/environ");
  // glibc cuts the variable short after its first tunable as it reads it.
  EXPECT_NE(environment.find("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"), std::string::npos);
  EXPECT_EQ(whole_file("/proc/" + std::to_string(backend.pid()) + "/comm"), "backend\n")
      << "the process keeps its name";
  EXPECT_EQ(backend.stop(), 0);
}
#endif

TEST_F(BackendProcess, ExitStatuses) {
  auto help = start({"-h"});
  EXPECT_EQ(help.wait(std::chrono::seconds(10)), 0);
  EXPECT_NE(help.out().find("usage:"), std::string::npos);

  auto bad = start({"--port", "abc"});
  EXPECT_EQ(bad.wait(std::chrono::seconds(10)), 2);
  EXPECT_NE(bad.err().find("usage:"), std::string::npos);
  EXPECT_NE(bad.err().find("'abc'"), std::string::npos);

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  auto busy = start({"--port=" + std::to_string(taken.local_endpoint().port())});
  EXPECT_EQ(busy.wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(busy.err().find("cannot listen"), std::string::npos);

  EXPECT_EQ(log_lines().size(), 3u) << "every start adds its line, even a failed one; nothing is removed";
}

// Limits of open files are Linux's.
#ifndef _WIN32
// The soft and hard limits of open files of a process.
std::pair<std::uint64_t, std::uint64_t> open_file_limits(pid_t pid) {
  std::istringstream limits(testing::read_file("/proc/" + std::to_string(pid) + "/limits"));
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream numbers(line.substr(std::string_view("Max open files").size()));
    std::pair<std::uint64_t, std::uint64_t> soft_and_hard;
    numbers >> soft_and_hard.first >> soft_and_hard.second;
    return soft_and_hard;
  }
  return {};
}

// The backend lifts its limit of open files to the hard one; and when
// descriptors still run out, idle connections make way for a new client.
TEST_F(BackendProcess, ServesNewClientsWhenDescriptorsRunOut) {
  if (TROVELLA_UNDEFINED_SANITIZER)
    GTEST_SKIP() << "UndefinedBehaviorSanitizer checks a virtual call by probing memory through a pipe, "
                    "which a process out of descriptors cannot open: it would call each such call a fault";
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 512) GTEST_SKIP() << "the hard limit of open files is too low to test";
  rlimit lowered = own;
  lowered.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
  ASSERT_TRUE(answers_health(port));
  EXPECT_EQ(open_file_limits(backend.pid()), std::pair(std::uint64_t{own.rlim_max}, std::uint64_t{own.rlim_max}));

  rlimit tight{64, 64};
  ASSERT_EQ(prlimit(backend.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  std::string health = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  std::vector<std::unique_ptr<testing::HttpTestClient>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<testing::HttpTestClient>(port));
    boost::asio::write(idle.back()->socket(), boost::asio::buffer(health + "\r\n"));
  }
  std::string answer = testing::HttpTestClient(port).exchange_raw(health + "Connection: close\r\n\r\n",
                                                                  std::chrono::seconds(10));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(R"({"status":"ok"})")) << answer;
}

// Another user's program that opens and holds more connections than the
// backend has descriptors takes none of them: each is closed as it is
// accepted, and the user's health check and copy go on.
TEST_F(BackendProcess, ConnectionsOfAnotherUserHoldNoDescriptors) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_TRUE(answers_health(port));
  constexpr int kConnections = 300;
  rlimit tight{64, 64};
  ASSERT_EQ(prlimit(backend.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);

  // Says how many it opened, holds them until told, then how many of them
  // the backend had closed.
  testing::OtherUserProcess stranger(testing::kOtherUser, [&](int out, int in) {
    std::vector<pollfd> connections;
    for (int i = 0; i < kConnections; ++i) {
      int socket = testing::connect_to_loopback(port, 10);
      if (socket >= 0) connections.push_back({socket, POLLIN, 0});
    }
    std::string opened = std::to_string(connections.size()) + " opened\n";
    if (::write(out, opened.data(), opened.size()) < 0) return;
    char byte;
    while (::read(in, &byte, 1) > 0) {}
    ::poll(connections.data(), connections.size(), 0);
    std::size_t closed = 0;
    for (const pollfd& connection : connections) {
      char received;
      if ((connection.revents & (POLLIN | POLLHUP | POLLERR)) &&
          ::recv(connection.fd, &received, 1, MSG_DONTWAIT) <= 0)
        ++closed;
    }
    std::string report = std::to_string(closed) + " closed\n";
    if (::write(out, report.data(), report.size()) < 0) return;
  });
  ASSERT_EQ(stranger.read_until("\n"), std::to_string(kConnections) + " opened\n");

  ASSERT_TRUE(answers_health(port));
  testing::write_file(dir / "film.mkv", std::string(1 << 20, 'f'));
  boost::json::object item{{"id", "movie-1"}, {"label", "Film"}, {"src_path", testing::utf8(dir / "film.mkv")},
                           {"dest_dir", testing::utf8(dir / "out")}, {"relative_path", "film.mkv"}};
  std::string events =
      testing::post(port, "/api/queue/start",
                    boost::json::serialize(boost::json::object{{"items", boost::json::array{item}}}))
          .body();
  EXPECT_NE(events.find(R"({"type": "done", "id": "movie-1"})"), std::string::npos) << events;

  stranger.close_input();
  EXPECT_EQ(stranger.read_until("\n"), std::to_string(kConnections) + " closed\n");
}
#endif

// Killed in the middle of a copy (the window closed, the machine gone down),
// the backend leaves the ".part" with its source and its checkpoint
// recorded: the next backend's check counts only what remains above the
// checkpoint, and its run goes on from there (its first progress at that
// share) to the source's very bytes.
TEST_F(BackendProcess, CopyKilledPartWayGoesOnAfterARestart) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937_64 random(seed);
  std::string content(40 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); i += 8) {
    std::uint64_t word = random();
    std::memcpy(content.data() + i, &word, 8);
  }
  testing::write_file(dir / "src.mkv", content);
  const auto total = static_cast<std::int64_t>(content.size());
  boost::json::object item{{"id", "movie-1"}, {"label", "Film"}, {"src_path", testing::utf8(dir / "src.mkv")},
                           {"dest_dir", testing::utf8(dir / "out")}, {"relative_path", "Film/film.mkv"}};
  std::string body = boost::json::serialize(boost::json::object{{"items", boost::json::array{item}}});
  const std::filesystem::path dest = dir / "out" / "Film" / "film.mkv";
  const std::filesystem::path part = services::PartFile::part_path(dest);

  std::uint16_t port = testing::free_port();
  // On a quick machine the whole copy can finish within the pause before the
  // kill; try again with ever shorter pauses until the kill lands mid-copy.
  auto pause = std::chrono::milliseconds(random() % 50);
  for (int attempt = 0; attempt < 5 && !std::filesystem::exists(part); ++attempt, pause /= 4) {
    std::filesystem::remove_all(dir / "out");
    ChildProcess backend = start({"--port", std::to_string(port)});
    ASSERT_TRUE(answers_health(port));
    testing::HttpTestClient client(port);
    send_queue_start(client, port, body);
    client.read_until(R"({"type": "progress")");
    std::this_thread::sleep_for(pause);
    EXPECT_TRUE(backend.kill());
  }
  ASSERT_TRUE(std::filesystem::exists(part)) << "every copy ended before its kill";
  ASSERT_FALSE(std::filesystem::exists(dest));

  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_TRUE(answers_health(port));
  // Measured only now: under Wine a killed process counts as ended while a
  // write it had begun may still be going into the file. A copy killed
  // before its first checkpoint starts over.
  platform::FileSystem& files = platform::system_file_system();
  const std::int64_t kept =
      services::PartFile::resumable_length(files, dest, services::SourceIdentity::of(*files.status(dir / "src.mkv")))
          .value_or(0);
  auto check = boost::json::parse(testing::post(port, "/api/queue/check", body).body());
  EXPECT_EQ(check.at("needed_bytes").as_int64(), total - kept);

  std::string events = testing::post(port, "/api/queue/start", body).body();
  std::size_t first = events.find(R"({"type": "progress")");
  ASSERT_NE(first, std::string::npos) << events;
  auto progress = boost::json::parse(events.substr(first, events.find('}', first) + 1 - first));
  if (kept > 0) {
    EXPECT_EQ(progress.at("percent").as_int64(), std::lrint(100.0 * static_cast<double>(kept) / static_cast<double>(total)));
  }
  EXPECT_NE(events.find(R"({"type": "done", "id": "movie-1"})"), std::string::npos) << events;
  EXPECT_TRUE(testing::read_file(dest) == content);
  EXPECT_FALSE(std::filesystem::exists(part));
}

// Asked to end while a run's copy is under way (the window closed during a
// copy), the backend lets go of the run's request before what it refers to
// and ends with status 0. The sanitizer builds catch a request let go of
// too late.
TEST_F(BackendProcess, EndsWhileACopyIsUnderWay) {
  testing::Fifo source(dir / "held.mkv");
  if (!source.made()) GTEST_SKIP() << "no FIFOs in folders here, to hold a copy on its thread";
  boost::json::object item{{"id", "movie-1"}, {"label", "Held"}, {"src_path", testing::utf8(source.path())},
                           {"dest_dir", testing::utf8(dir / "out")}, {"relative_path", "Held/held.mkv"}};
  std::string body = boost::json::serialize(boost::json::object{{"items", boost::json::array{item}}});
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_TRUE(answers_health(port));
  testing::HttpTestClient client(port);
  send_queue_start(client, port, body);
  ASSERT_TRUE(source.open_for_writing());  // waits for the copy to open it
  ASSERT_TRUE(source.write(std::string(1000, 'x')));
  client.read_until(R"({"type": "progress")");

  // The copy thread is let go once the backend has been told to end.
  std::thread let_go([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    source.close();
  });
  std::optional<int> status = backend.stop();
  let_go.join();
  EXPECT_EQ(status, 0) << backend.err();
}

}  // namespace
}  // namespace trovella::main
