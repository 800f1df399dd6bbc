// The `trovella` program with its real window, under Xvfb.
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"
#include "testing/xvfb_display.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using trovella::testing::TempDir;

constexpr std::uint32_t kFailureRed = 0xff5555;
constexpr std::uint32_t kFailureBackground = 0x111111;

class TrovellaWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    // A failed test may leave trovella killed and its backend running.
    if (auto backend = testing::find_process(backend_dir_ / "backend")) ::kill(*backend, SIGKILL);
  }

  void start_trovella() {
    trovella_ = testing::start_trovella(TROVELLA_SHELL_EXE, display_, dir_ / "home", backend_dir_,
                                        dir_ / "trovella");
  }

  void close_and_expect_exit(testing::XWindow window) {
    display_.request_close(window);
    EXPECT_EQ(trovella_->wait(20s), 0) << trovella_->err();
  }

  TempDir dir_;
  std::filesystem::path backend_dir_ = dir_ / "trvl-backend";
  testing::XvfbDisplay display_{dir_ / "xvfb"};
  std::unique_ptr<trovella::testing::ChildProcess> trovella_;
  std::filesystem::path artifacts_ = TROVELLA_ARTIFACTS_DIR;
};

TEST_F(TrovellaWindow, ShowsTheWebUiAndStopsTheBackendWhenClosed) {
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  EXPECT_EQ(display_.window_size(*window), std::make_pair(1400, 900));
  // The page came from the backend, and it has drawn more than a blank page.
  EXPECT_TRUE(trovella::testing::wait_until([&] {
    return trovella_->out().find("\"GET / HTTP/1.1\" 200") != std::string::npos &&
           display_.colours(*window).size() >= 8;
  }, 20s)) << trovella_->out();
  EXPECT_EQ(display_.colours(*window).count(kFailureRed), 0u);
  display_.save_screenshot(artifacts_ / "shell-window.png");

  auto backend = testing::find_process(backend_dir_ / "backend");
  ASSERT_TRUE(backend);
  close_and_expect_exit(*window);
  EXPECT_FALSE(testing::find_process(backend_dir_ / "backend")) << "pid " << *backend;
}

TEST_F(TrovellaWindow, EndsAsWhenClosedOnTheSystemsRequest) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    start_trovella();
    ASSERT_TRUE(display_.wait_for_shown_window("Trovella", 30s)) << trovella_->err();
    ASSERT_TRUE(testing::find_process(backend_dir_ / "backend"));
    ::kill(trovella_->pid(), signal);
    EXPECT_EQ(trovella_->wait(20s), 0) << trovella_->err();
    EXPECT_FALSE(testing::find_process(backend_dir_ / "backend"));
  }
}

TEST_F(TrovellaWindow, TheBackendEndsWithTrovellaKilled) {
  start_trovella();
  ASSERT_TRUE(display_.wait_for_shown_window("Trovella", 30s)) << trovella_->err();
  ASSERT_TRUE(testing::find_process(backend_dir_ / "backend"));
  ::kill(trovella_->pid(), SIGKILL);
  EXPECT_EQ(trovella_->wait(20s), -SIGKILL);
  EXPECT_TRUE(trovella::testing::wait_until([&] { return !testing::find_process(backend_dir_ / "backend"); }, 10s));

  // What the killed one left behind does not stand in the way of the next.
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  EXPECT_TRUE(trovella::testing::wait_until([&] { return display_.colours(*window).size() >= 8; }, 20s));
  EXPECT_EQ(display_.colours(*window).count(kFailureRed), 0u);
  close_and_expect_exit(*window);
}

TEST_F(TrovellaWindow, ASecondStartRaisesTheRunningWindowAndEnds) {
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  ASSERT_TRUE(trovella::testing::wait_until([&] { return display_.colours(*window).size() >= 8; }, 20s));
  testing::XWindow other = display_.show_other_window(1600, 1000);
  ASSERT_EQ(display_.focused_window(), other);

  auto second = testing::start_trovella(TROVELLA_SHELL_EXE, display_, dir_ / "home", backend_dir_,
                                        dir_ / "second");
  EXPECT_EQ(second->wait(20s), 0) << second->err();
  EXPECT_TRUE(trovella::testing::wait_until([&] {
    return display_.stacked_above(*window, other) && display_.focused_window() == *window &&
           display_.colours(*window).size() >= 8;
  }, 5s));
  EXPECT_FALSE(trovella_->wait(0s)) << "the first runs on";
  display_.save_screenshot(artifacts_ / "shell-raised.png");
  close_and_expect_exit(*window);
}

// The settings live in the user's settings folder, not in the extraction
// folder that cleaners of caches empty: an earlier version's move there at
// the first start, and what is saved comes back, secrets included, once the
// extraction folder is gone.
TEST_F(TrovellaWindow, KeepsTheSettingsWhereCleanersDoNotReach) {
  const std::filesystem::path settings = dir_ / "home" / ".config" / "trovella";
  auto exchange = [&](auto request) {
    trovella::testing::Answer answer;
    testing::in_network_of(trovella_->pid(), [&] { answer = request(); });
    EXPECT_EQ(answer.result_int(), 200) << answer.body();
    return json::parse(answer.body());
  };
  auto current_settings = [&] { return exchange([] { return trovella::testing::get(7842, "/api/settings"); }); };
  auto start_to_its_window = [&] {
    start_trovella();
    auto window = display_.wait_for_shown_window("Trovella", 30s);
    EXPECT_TRUE(window) << trovella_->err();
    return window.value_or(0);
  };

  std::filesystem::create_directories(backend_dir_);
  trovella::testing::write_file(backend_dir_ / "config.json",
                                R"({"sonarr": {"host": "old-nas", "api_key": "typed by hand"}})");
  testing::XWindow window = start_to_its_window();
  ASSERT_TRUE(window);
  json::value moved = current_settings();
  EXPECT_EQ(moved.at("sonarr").at("host"), "old-nas");
  EXPECT_EQ(moved.at("sonarr").at("api_key"), "typed by hand");
  EXPECT_FALSE(std::filesystem::exists(backend_dir_ / "config.json"));

  const json::object saved{
      {"plex", {{"host", "plex.local"}, {"port", 32401}, {"token", "plex-tøken"}}},
      {"sonarr", {{"host", "sonarr.local"}, {"port", 8990}, {"api_key", "sonarr-key"}, {"base_url", "/sonarr"}}},
      {"radarr", {{"host", "radarr.local"}, {"port", 7879}, {"api_key", "radarr-key"}, {"base_url", "/radarr"}}},
      {"storage", {{"movies_path", "/media/Zoë/Movies"}, {"tv_path", "/media/Zoë/TV"},
                   {"preserve_structure", false}, {"skip_existing", false}, {"hide_watched_default", false},
                   {"radarr_remote_prefix", "/data/movies"}, {"radarr_local_prefix", "/mnt/movies"},
                   {"sonarr_remote_prefix", "/data/tv"}, {"sonarr_local_prefix", "/mnt/tv"}}}};
  exchange([&] { return trovella::testing::post(7842, "/api/settings", json::serialize(saved)); });
  close_and_expect_exit(window);
  std::filesystem::remove_all(backend_dir_);

  window = start_to_its_window();
  ASSERT_TRUE(window);
  json::value back = current_settings();
  for (const auto& [section, fields] : saved)
    for (const auto& [name, value] : fields.as_object())
      EXPECT_EQ(back.at(section).at(name), value) << section << "." << name;
  std::string file = trovella::testing::read_file(settings / "config.json");
  EXPECT_EQ(file.find("radarr-key"), std::string::npos) << "secrets are stored protected";
  EXPECT_TRUE(std::filesystem::exists(settings / "app.log"));
  EXPECT_FALSE(std::filesystem::exists(backend_dir_ / "app.log"));
  close_and_expect_exit(window);
}

TEST_F(TrovellaWindow, ShowsTheFailurePageWhenTheBackendCannotBeWritten) {
  trovella::testing::write_file(backend_dir_, "a file where the folder should be");
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  // The dark page with its red text, not the blank page it replaces.
  EXPECT_TRUE(trovella::testing::wait_until([&] {
    auto colours = display_.colours(*window);
    return colours[kFailureRed] > 100 && colours[kFailureBackground] > 1'000'000;
  }, 20s));
  display_.save_screenshot(artifacts_ / "shell-failure-page.png");
  close_and_expect_exit(*window);
}

}  // namespace
}  // namespace trovella::shell
