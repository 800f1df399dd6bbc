// The `trovella` program with its real window, under Xvfb.
#include "testing/http_test_client.hpp"
#include "testing/notification_server.hpp"
#include "testing/private_bus.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"
#include "testing/xvfb_display.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <regex>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using trovella::testing::TempDir;

constexpr std::uint32_t kFailureRed = 0xff5555;
constexpr std::uint32_t kFailureBackground = 0x111111;
// The web UI's colours: the page, the title bar, the queue's start button.
constexpr std::uint32_t kPageBackground = 0x0f1117;
constexpr std::uint32_t kTitleBar = 0x1a1d27;
constexpr std::uint32_t kStartButton = 0x4f46e5;

class TrovellaWindow : public ::testing::Test {
 protected:
  // Runs before the members are destroyed. The backend is looked up by its path inside this test's
  // folder, so backends running from elsewhere are not hit.
  void TearDown() override {
    // A failed test may leave trovella killed and its backend running.
    if (auto backend = testing::find_process(backend_dir_ / "backend")) ::kill(*backend, SIGKILL);
  }

  void start_trovella(const testing::TrovellaStart& how = {}) {
    trovella_ = testing::start_trovella(TROVELLA_SHELL_EXE, display_, dir_ / "home", backend_dir_,
                                        dir_ / "trovella", how);
  }

  // Its window once the web UI has drawn itself in it.
  std::optional<testing::XWindow> wait_for_the_ui() {
    auto window = display_.wait_for_shown_window("Trovella", 30s);
    if (window && !trovella::testing::wait_until([&] { return display_.colours(*window).size() >= 8; }, 20s))
      return std::nullopt;
    return window;
  }

  void close_and_expect_exit(testing::XWindow window) {
    display_.request_close(window);
    EXPECT_EQ(trovella_->wait(20s), 0) << trovella_->err();
  }

  TempDir dir_;
  std::filesystem::path backend_dir_ = dir_ / "trvl-backend";
  std::filesystem::path settings_ = dir_ / "home" / ".config" / "trovella";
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
  // Each signal meets a fresh start in the same folders. An exit status of 0 shows that the signal
  // was handled as a close; death by a signal would be reported as its negative number.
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

TEST_F(TrovellaWindow, ZoomKeysAndCtrlWheelZoomThePageAndTheZoomIsKept) {
  start_trovella();
  auto window = wait_for_the_ui();
  ASSERT_TRUE(window) << trovella_->err();
  // The title bar grows and shrinks with the page (by the zoom, as it spans
  // the window's width).
  auto drawn = [&] { return display_.colours(*window)[kTitleBar]; };
  std::size_t at_100 = drawn();
  auto zoom_kept = [&] { return trovella::testing::read_file(settings_ / "window.json"); };

  display_.press_keys(*window, "ctrl+plus ctrl+plus");
  EXPECT_TRUE(trovella::testing::wait_until([&] { return drawn() > at_100 * 6 / 5; }, 5s));
  EXPECT_EQ(zoom_kept(), "{\"zoom\": 1.25}\n") << "two steps: 110 %, 125 %";
  display_.save_screenshot(artifacts_ / "shell-zoomed.png");
  display_.scroll(*window, "ctrl", 5);
  EXPECT_TRUE(trovella::testing::wait_until([&] { return zoom_kept() == "{\"zoom\": 1.1}\n"; }, 5s));
  close_and_expect_exit(*window);

  // The next start shows the page at the zoom it was left at.
  start_trovella();
  window = wait_for_the_ui();
  ASSERT_TRUE(window) << trovella_->err();
  EXPECT_TRUE(trovella::testing::wait_until([&] { return drawn() > at_100 * 21 / 20; }, 10s));
  display_.press_keys(*window, "ctrl+0");
  EXPECT_TRUE(trovella::testing::wait_until([&] { return drawn() < at_100 * 21 / 20; }, 5s));
  EXPECT_EQ(zoom_kept(), "{\"zoom\": 1}\n");
  close_and_expect_exit(*window);
}

// With sample servers in trovella's own network and settings for them, so
// that a run can be started from the queue panel.
class TrovellaWindowWithLibrary : public TrovellaWindow {
 protected:
  void SetUp() override {
    if (!testing::own_networks_work(dir_ / "probe"))
      GTEST_SKIP() << "the sample servers need a network namespace beside trovella, which this system gives none";
    // A copy of its own, found and ended by its path afterwards.
    std::filesystem::copy_file(TROVELLA_SAMPLE_SERVERS, samples_);
    std::filesystem::create_directories(settings_);
  }
  void TearDown() override {
    TrovellaWindow::TearDown();
    if (auto samples = testing::find_process(samples_)) ::kill(*samples, SIGTERM);
  }

  void start_with_library(std::vector<std::string> environment = {}) {
    start_trovella({.environment = std::move(environment),
                    .companion = {samples_.string(), "--movies", "6", "--series", "1", "--files",
                                  (dir_ / "media").string(), "--backend-config",
                                  (settings_ / "config.json").string(), "--destination",
                                  (dir_ / "drive").string()},
                    .companion_output = dir_ / "samples.out"});
  }

  // Selects the first movie of the grid and presses "Start Download".
  void start_a_run(testing::XWindow window) {
    display_.click(window, 100, 300);
    std::optional<std::pair<int, int>> start;
    ASSERT_TRUE(trovella::testing::wait_until(
        [&] { return (start = display_.find_band(window, kStartButton, 150, 400)).has_value(); }, 10s));
    display_.click(window, start->first, start->second);
  }

  std::filesystem::path samples_ = dir_ / "sample-servers";
};

TEST_F(TrovellaWindowWithLibrary, TheTitleFollowsARunAndClosingDuringItAsksFirst) {
  start_with_library();
  auto window = wait_for_the_ui();
  ASSERT_TRUE(window) << trovella_->err();
  // Large enough that the run lasts through the test (the file is sparse).
  // Only the videos: the check counts their subtitle files too, and those
  // grown as well would ask for more room than the drive has.
  for (const auto& file : std::filesystem::recursive_directory_iterator(dir_ / "media" / "movies"))
    if (file.is_regular_file() && file.path().extension() == ".mkv")
      std::filesystem::resize_file(file.path(), 16ull << 30);
  start_a_run(*window);
  const std::regex run_title("[0-9]+ % · Trovella");
  EXPECT_TRUE(trovella::testing::wait_until(
      [&] { return std::regex_match(display_.window_title(*window), run_title); }, 20s))
      << display_.window_title(*window);

  // The page asks over a backdrop that darkens all of it; the window stays.
  auto asking = [&] { return display_.colours(*window).count(kPageBackground) == 0; };
  display_.request_close(*window);
  ASSERT_TRUE(trovella::testing::wait_until(asking, 10s));
  display_.save_screenshot(artifacts_ / "shell-close-question.png");
  EXPECT_FALSE(trovella_->wait(1s));
  display_.press_keys(*window, "Return");  // "Keep copying", which has the focus
  EXPECT_TRUE(trovella::testing::wait_until([&] { return !asking(); }, 5s));
  EXPECT_TRUE(std::regex_match(display_.window_title(*window), run_title)) << "the run goes on";

  display_.request_close(*window);
  ASSERT_TRUE(trovella::testing::wait_until(asking, 10s));
  display_.press_keys(*window, "Tab Return");  // "Stop and quit"
  EXPECT_EQ(trovella_->wait(20s), 0) << trovella_->err();
  EXPECT_FALSE(testing::find_process(backend_dir_ / "backend"));
}

TEST_F(TrovellaWindowWithLibrary, ARunThatEndsWhileTheUserIsElsewhereIsNotified) {
  trovella::testing::PrivateBus bus(trovella::testing::PrivateBus::Kind::session, dir_ / "bus");
  ASSERT_TRUE(bus.running()) << bus.why_not();
  testing::NotificationServer notifications(bus.address());
  start_with_library({"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  auto window = wait_for_the_ui();
  ASSERT_TRUE(window) << trovella_->err();
  // Another program has the keyboard; clicks still reach trovella's window.
  testing::XWindow other = display_.show_other_window(10, 10);
  ASSERT_EQ(display_.focused_window(), other);
  start_a_run(*window);

  ASSERT_TRUE(trovella::testing::wait_until([&] { return !notifications.shown().empty(); }, 30s));
  testing::Notification shown = notifications.shown().front();
  EXPECT_EQ(shown.summary, "Copy finished");
  // The run's summary, with the subtitle files that went with the movie.
  EXPECT_TRUE(std::regex_match(shown.body, std::regex("1 copied( · \\+[0-9]+ subtitles?)? — [0-9]+ MB in [0-9]+s")))
      << shown.body;
  EXPECT_EQ(shown.desktop_entry, "org.trovella.Trovella");
  EXPECT_TRUE(display_.urgent(*window));
  EXPECT_EQ(display_.window_title(*window), "Trovella");

  notifications.click(shown.id, "default");
  EXPECT_TRUE(trovella::testing::wait_until(
      [&] { return display_.focused_window() == *window && display_.stacked_above(*window, other); }, 10s));
  EXPECT_TRUE(trovella::testing::wait_until([&] { return !display_.urgent(*window); }, 5s));
  close_and_expect_exit(*window);
}

}  // namespace
}  // namespace trovella::shell
