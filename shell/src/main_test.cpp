// The `trovella` program with its real window, under Xvfb.
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"
#include "testing/xvfb_display.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
using trovella::testing::TempDir;

// The program under test: the one built here, or the one $TROVELLA_SHELL
// names (the package test's installed /usr/bin/trovella).
std::filesystem::path trovella_program() {
  const char* installed = std::getenv("TROVELLA_SHELL");
  // A variable that is set but empty counts as not set.
  return installed && *installed ? installed : TROVELLA_SHELL_EXE;
}

// The colours of the failure page's script written out in full: #f55 is ff5555 and #111 is 111111.
constexpr std::uint32_t kFailureRed = 0xff5555;
constexpr std::uint32_t kFailureBackground = 0x111111;

// Runs the real program in a folder and on a display of the test's own. The order of the members
// matters: the paths and the display are built from dir_, so it comes first, and destruction in
// reverse order lets go of the program before its display and its folder.
class TrovellaWindow : public ::testing::Test {
 protected:
  // Runs before the members are destroyed. The backend is looked up by its path inside this test's
  // folder, so backends running from elsewhere are not hit.
  void TearDown() override {
    // A failed test may leave trovella killed and its backend running.
    if (auto backend = testing::find_process(backend_dir_ / "backend")) ::kill(*backend, SIGKILL);
  }

  // Assigning to trovella_ drops the previous process object, so a test may call this again once
  // the earlier program has ended.
  void start_trovella() {
    trovella_ = testing::start_trovella(trovella_program(), display_, dir_ / "home", backend_dir_,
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
  // The window is created hidden, so its appearance means that the launch has come to a result.
  // The 30 s exceed the default health limit of 10 s.
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  EXPECT_EQ(display_.window_size(*window), std::make_pair(1400, 900));
  // The page came from the backend, and it has drawn more than a blank page.
  EXPECT_TRUE(testing::wait_until([&] {
    return trovella_->out().find("\"GET / HTTP/1.1\" 200") != std::string::npos &&
           display_.colours(*window).size() >= 8;
  }, 20s)) << trovella_->out();
  // Counting colours alone would not rule out the failure page, whose smoothed text has many
  // shades too; the absence of its red does.
  EXPECT_EQ(display_.colours(*window).count(kFailureRed), 0u);
  display_.save_screenshot(artifacts_ / "shell-window.png");

  // Found once while the window is open, so that not finding it after the close means that it
  // ended.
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
  // SIGKILL cannot be caught, so on_window_destroyed() does not run here and the backend has to
  // end without it.
  EXPECT_EQ(trovella_->wait(20s), -SIGKILL);
  // Polled, because the killed program no longer waits for its backend.
  EXPECT_TRUE(testing::wait_until([&] { return !testing::find_process(backend_dir_ / "backend"); }, 10s));

  // What the killed one left behind does not stand in the way of the next.
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  EXPECT_TRUE(testing::wait_until([&] { return display_.colours(*window).size() >= 8; }, 20s));
  EXPECT_EQ(display_.colours(*window).count(kFailureRed), 0u);
  close_and_expect_exit(*window);
}

TEST_F(TrovellaWindow, ASecondStartRaisesTheRunningWindowAndEnds) {
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  ASSERT_TRUE(testing::wait_until([&] { return display_.colours(*window).size() >= 8; }, 20s));
  // Larger than the 1400 by 900 window in both directions and, as asserted next, holding the
  // focus. The checks below can then pass only if the second start really raised the first window.
  testing::XWindow other = display_.show_other_window(1600, 1000);
  ASSERT_EQ(display_.focused_window(), other);

  // Given the same backend folder, it meets the first one's instance lock; only its output goes to
  // a folder of its own.
  auto second = testing::start_trovella(trovella_program(), display_, dir_ / "home", backend_dir_,
                                        dir_ / "second");
  EXPECT_EQ(second->wait(20s), 0) << second->err();
  // The raise is carried out by the first process on its own thread, so it may come after the
  // second one has ended.
  EXPECT_TRUE(testing::wait_until([&] {
    return display_.stacked_above(*window, other) && display_.focused_window() == *window &&
           display_.colours(*window).size() >= 8;
  }, 5s));
  EXPECT_FALSE(trovella_->wait(0s)) << "the first runs on";
  display_.save_screenshot(artifacts_ / "shell-raised.png");
  close_and_expect_exit(*window);
}

TEST_F(TrovellaWindow, ShowsTheFailurePageWhenTheBackendCannotBeWritten) {
  // With a file in the folder's place, private_extraction_folder() returns an empty path. The
  // program then starts without an instance lock, and the launch meets the failure again and shows
  // it.
  trovella::testing::write_file(backend_dir_, "a file where the folder should be");
  start_trovella();
  auto window = display_.wait_for_shown_window("Trovella", 30s);
  ASSERT_TRUE(window) << trovella_->err();
  // The dark page with its red text, not the blank page it replaces.
  EXPECT_TRUE(testing::wait_until([&] {
    auto colours = display_.colours(*window);
    // The window has 1400 x 900 = 1,260,000 pixels, so more than 1,000,000 of the background means
    // that the dark page fills nearly all of it. A colour that is absent counts as 0.
    return colours[kFailureRed] > 100 && colours[kFailureBackground] > 1'000'000;
  }, 20s));
  display_.save_screenshot(artifacts_ / "shell-failure-page.png");
  close_and_expect_exit(*window);
}

}  // namespace
}  // namespace trovella::shell
