// The launch, the startup watcher and the window-destroyed handler with a
// recording window and the real backend process.
#include "lib/launch.hpp"

#include "lib/embedded_backend.hpp"
#include "lib/launch_messages.hpp"
#include "lib/page_scripts.hpp"
#include "lib/window_destroyed.hpp"
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/shell_run.hpp"
#include "testing/status_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
using trovella::testing::TempDir;
using testing::failure_page_calls;
using testing::ShellRun;

// Signal 0 delivers nothing and only checks that the pid can be signalled. A child that has ended
// but was not waited for still counts as existing, so false after a close also shows that it was
// reaped.
bool process_exists(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

std::filesystem::perms mode_of(const std::filesystem::path& path) {
  return std::filesystem::status(path).permissions();
}

TEST(Launch, ShowsTheWebUiOnceTheBackendIsReadyAndTerminatesItOnClose) {
  TempDir dir;
  std::filesystem::path folder = dir / "trvl-backend";
  // Left open to others, and an earlier backend still running from the file:
  // the new one is put in its place beside it.
  std::filesystem::create_directory(folder);
  // The folder exists before the launch with mode 0777, so the owner-only mode expected below can
  // only come from the launch itself.
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  std::filesystem::copy_file("/bin/sleep", folder / "backend");
  // Sleeps for 30 seconds, long enough to be running still when the checks are made. Linux refuses
  // to open a running program's file for writing, so overwriting it in place would fail here.
  trovella::testing::ChildProcess earlier(folder / "backend", {"30"}, dir / "sleep");
  std::uint16_t port = trovella::testing::free_port();
  ShellRun run;
  run.launch({.extraction_dir = folder, .data_dir = dir / "settings", .port = port});
  // The calls are compared only after the watcher's thread has ended, so none can still be added.
  run.join_watcher();

  // The order matters: the page is loaded while the window is still hidden, and only then is it
  // shown.
  EXPECT_EQ(run.calls(), (std::vector<std::string>{
                             "load: http://127.0.0.1:" + std::to_string(port),
                             "show"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "settings" / "app.log")) << "the backend was given the folder";
  // Without "--data-dir" the backend would keep its log here, so this fails if the argument gets
  // lost.
  EXPECT_FALSE(std::filesystem::exists(folder / "app.log"));
  std::string written = trovella::testing::read_file(folder / "backend");
  // A plain comparison, so that a mismatch does not print two whole executables.
  EXPECT_TRUE(written == trovella::testing::read_file(TROVELLA_BACKEND_IMAGE_FILE))
      << "the stripped backend is written byte for byte";
  EXPECT_EQ(mode_of(folder / "backend"), std::filesystem::perms::owner_all);
  EXPECT_EQ(mode_of(folder), std::filesystem::perms::owner_all) << "narrowed to its owner";
  EXPECT_FALSE(earlier.wait(0ms)) << "the earlier backend runs on";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with("backend."))
        << "no temporary file is left: " << entry.path();

  // Read before the window closes, because closing sets the slot back to 0.
  long pid = run.backend_pid();
  ASSERT_TRUE(process_exists(pid));
  run.close_window();
  EXPECT_FALSE(process_exists(pid)) << "terminated and waited for when the window is destroyed";
  EXPECT_EQ(run.backend_pid(), 0);
}

// The port is taken, so the backend cannot listen, and the answers come from the holder instead. A
// 500 must not count as ready, though something does answer on the port.
TEST(Launch, APortHeldByAServerAnswering500ShowsTheFailurePageAfterTheLimit) {
  TempDir dir;
  testing::StatusServer holder(500);
  ShellRun run;
  auto start = std::chrono::steady_clock::now();
  // None of the three levels exists yet, so the launch has to create the parents as well.
  std::filesystem::path folder = dir / "a" / "b" / "trvl-backend";
  run.launch({.extraction_dir = folder, .port = holder.port(), .health_limit = 1500ms});
  run.join_watcher();

  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
  // A pause of 20 ms fits 75 times into 1500 ms. Asking for only 20 requests leaves room for slow
  // answers on a busy machine.
  EXPECT_GE(holder.requests(), 20) << "polled every 20 ms until the limit";
  EXPECT_EQ(run.calls(), failure_page_calls("Backend failed to start. Check that port " +
                                            std::to_string(holder.port()) + " is free."));
  EXPECT_EQ(mode_of(folder), std::filesystem::perms::owner_all) << "created with its parents";
  long pid = run.backend_pid();
  EXPECT_NE(pid, 0) << "the backend, which could not listen, stays in the slot";
  run.close_window();
  EXPECT_FALSE(process_exists(pid));
}

TEST(Launch, AStartFailureNamesTheQuotedPathAndTheOsError) {
  TempDir dir;
  std::filesystem::path folder = dir / "it's \"odd\"\\\tfolder" / "trvl-backend";
  // Text without a "#!" line is no program to the kernel, which refuses it with ENOEXEC, the error
  // 8 of the expected message. Writing it succeeds, so the failure comes from the start and not
  // from the extraction.
  std::string not_a_program = "not a program\n";
  ShellRun run;
  run.launch({.extraction_dir = folder}, std::as_bytes(std::span(not_a_program)));
  run.join_watcher();

  EXPECT_EQ(run.calls(), failure_page_calls("Could not launch backend at \"" + dir.path().string() +
                                            "/it's \\\"odd\\\"\\\\\\tfolder/trvl-backend/backend\": "
                                            "Exec format error (os error 8)"));
  EXPECT_EQ(run.backend_pid(), 0);
  EXPECT_EQ(trovella::testing::read_file(folder / "backend"), not_a_program) << "the written file stays";
}

TEST(Launch, AnExtractionFailureShowsTheFailurePageAndStartsNothing) {
  TempDir dir;
  // A plain file where a parent folder is needed, which gives ENOTDIR, number 20.
  trovella::testing::write_file(dir / "file", "");
  // Open to others, which is not changed when the folder is refused.
  for (const char* folder : {"elsewhere", "theirs"}) {
    std::filesystem::create_directory(dir / folder);
    std::filesystem::permissions(dir / folder, std::filesystem::perms::all);
  }
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "link");
  // Changing the owner needs privileges. The result is kept so that the case is skipped, not
  // failed, for an ordinary user.
  bool can_chown = ::chown((dir / "theirs").c_str(), 4242, 4242) == 0;

  // The first error comes from the system and carries its number. The other two are texts of their
  // own, which error_text passes on unchanged.
  struct Case {
    std::filesystem::path folder;
    std::string error;
  } cases[] = {
      {dir / "file" / "trvl-backend", "Not a directory (os error 20)"},
      {dir / "link", (dir / "link").string() + " is a symbolic link"},
      {dir / "theirs", (dir / "theirs").string() + " belongs to another user"},
  };
  for (const Case& c : cases) {
    if (c.folder == dir / "theirs" && !can_chown) continue;  // needs root
    SCOPED_TRACE(c.folder);
    ShellRun run;
    run.launch({.extraction_dir = c.folder});
    run.join_watcher();
    EXPECT_EQ(run.calls(), failure_page_calls("Failed to extract backend: " + c.error));
    EXPECT_EQ(run.backend_pid(), 0);
  }
  // "elsewhere" is the target of the link, so this also shows that the link was not followed. The
  // mode would differ if a folder were narrowed before it is refused.
  for (const char* folder : {"elsewhere", "theirs"}) {
    EXPECT_TRUE(std::filesystem::is_empty(dir / folder)) << folder;
    EXPECT_EQ(mode_of(dir / folder), std::filesystem::perms::all) << folder;
  }
}

TEST(Launch, ClosingTheWindowWhileWaitingShowsNothing) {
  TempDir dir;
  testing::StatusServer holder(500);
  ShellRun run;
  auto start = std::chrono::steady_clock::now();
  run.launch({.extraction_dir = dir / "trvl-backend", .port = holder.port()});
  // A first request proves that the watcher is polling, and so that start_backend has returned and
  // the pid read next is the backend's.
  ASSERT_TRUE(trovella::testing::wait_until([&] { return holder.requests() > 0; }, 10s));
  long pid = run.backend_pid();
  // Closed before the join: the other way round, the join would last until the limit and the
  // failure page would be shown.
  run.close_window();
  run.join_watcher();

  // The default limit is 10 seconds, so ending within 5 can only come from the closed window.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the watcher stops at its next check";
  EXPECT_TRUE(run.calls().empty());
  EXPECT_FALSE(process_exists(pid));
}

}  // namespace
}  // namespace trovella::shell
