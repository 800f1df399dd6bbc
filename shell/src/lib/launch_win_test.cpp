// The launch on Windows, with the recording window and the real backend.exe:
// the job that ends it, the program that still runs from an earlier start,
// the Windows error texts.
#include "lib/launch.hpp"

#include "backend/platform/system_error_category.hpp"
#include "backend/platform/utf8_paths.hpp"
#include "lib/embedded_backend.hpp"
#include "platform/extraction_files.hpp"
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/shell_run.hpp"
#include "testing/status_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <system_error>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
using testing::failure_page_calls;
using testing::ShellRun;
using trovella::testing::TempDir;

// Tells whether the process is still running, not merely whether its pid can be opened: Windows
// keeps a process object after the exit for as long as someone holds a handle to it.
bool process_runs(long pid) {
  // SYNCHRONIZE is the one right that the wait below needs.
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  // A process object is signalled once the process has ended. With a timeout of 0 the wait returns
  // at once, and WAIT_TIMEOUT means it is still running.
  bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(trovella::platform::utf8_from_path(entry.path().filename()));
  // directory_iterator gives no fixed order, so the names are sorted to make them comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LaunchOnWindows, ReplacesABackendThatStillRunsAndEndsItsOwnOnClose) {
  TempDir dir;
  std::filesystem::path folder = dir / "trvl-backend";
  std::string image = trovella::testing::read_file(TROVELLA_BACKEND_IMAGE_FILE);
  // A backend left running from the file by an earlier start, which Windows
  // does not let anyone overwrite or delete.
  trovella::testing::write_file(folder / "backend.exe", image);
  // Held by pointer so that the test can end this process midway with reset(). It listens on a
  // free port of its own and does not take the one the launch is given.
  auto earlier = std::make_unique<trovella::testing::ChildProcess>(
      folder / "backend.exe",
      std::vector<std::string>{"--port", std::to_string(trovella::testing::free_port())}, dir / "earlier");
  std::uint16_t port = trovella::testing::free_port();
  {
    // The block ends this run before the second start, which uses the same folder and port again.
    ShellRun run;
    run.launch({.extraction_dir = folder, .port = port});
    run.join_watcher();
    EXPECT_EQ(run.calls(),
              (std::vector<std::string>{"load: http://127.0.0.1:" + std::to_string(port), "show"}));
    // A wait of 0 ms only asks: false means that the process has not ended.
    EXPECT_FALSE(earlier->wait(0ms)) << "the earlier backend runs on";
    // The name "backend.exe" must hold the full image again, although the earlier process still
    // runs from the file that had this name.
    EXPECT_TRUE(trovella::testing::read_file(folder / "backend.exe") == image);

    long pid = run.backend_pid();
    ASSERT_TRUE(process_runs(pid));
    run.close_window();
    EXPECT_FALSE(process_runs(pid)) << "terminated and waited for when the window is destroyed";
  }

  // What was moved aside goes at the next start after it has ended.
  earlier.reset();
  // A second start in the same folder, now that no process runs from the file moved aside.
  ShellRun run;
  run.launch({.extraction_dir = folder, .port = port});
  run.join_watcher();
  std::vector<std::string> left = names_in(folder);
  // No data_dir is named here, so the backend may keep its own files beside itself. Names that do
  // not start with "backend" are therefore left out of the comparison.
  left.erase(std::remove_if(left.begin(), left.end(),
                            [](const std::string& name) { return !name.starts_with("backend"); }),
             left.end());
  // Exactly one name may remain: a second one starting with "backend" would be a leftover of the
  // replacement.
  EXPECT_EQ(left, std::vector<std::string>{"backend.exe"});
}

TEST(LaunchOnWindows, APortHeldByAServerAnswering500ShowsTheFailurePageAfterTheLimit) {
  TempDir dir;
  testing::StatusServer holder(500);
  ShellRun run;
  // The parent "a" does not exist yet. The limit is cut from 10 seconds to 1.5 to keep the test
  // short.
  run.launch({.extraction_dir = dir / "a" / "trvl-backend", .port = holder.port(), .health_limit = 1500ms});
  run.join_watcher();

  EXPECT_EQ(run.calls(), failure_page_calls("Backend failed to start. Check that port " +
                                            std::to_string(holder.port()) + " is free."));
  long pid = run.backend_pid();
  EXPECT_NE(pid, 0) << "the backend, which could not listen, stays in the slot";
  run.close_window();
  EXPECT_FALSE(process_runs(pid));
}

TEST(LaunchOnWindows, AStartFailureNamesTheQuotedPathAndTheSystemsError) {
  TempDir dir;
  // Windows names hold no double quotes; backslashes are escaped.
  std::filesystem::path folder = dir / "it's odd" / "trvl-backend";
  // Can be written like any file but is no executable image, so only the start fails, with
  // ERROR_BAD_EXE_FORMAT, number 193.
  std::string not_a_program = "not a program\r\n";
  ShellRun run;
  run.launch({.extraction_dir = folder}, std::as_bytes(std::span(not_a_program)));
  run.join_watcher();

  std::string quoted;
  // Builds the expected quoting apart from the code under test: C:\x becomes C:\\x. Going byte by
  // byte is sound, because no byte of a multi-byte UTF-8 character equals a backslash or a quote.
  for (char c : trovella::platform::utf8_from_path(folder / "backend.exe")) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  // The text depends on the language of Windows, so it is asked for and not written out; the
  // number is the same everywhere.
  std::string error = trovella::platform::system_error_category().message(ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(run.calls(), failure_page_calls("Could not launch backend at \"" + quoted + "\": " + error +
                                            " (os error 193)"));
  EXPECT_EQ(run.backend_pid(), 0);
}

TEST(LaunchOnWindows, AnExtractionFailureShowsTheFailurePageAndStartsNothing) {
  TempDir dir;
  trovella::testing::write_file(dir / "file", "");
  ShellRun run;
  run.launch({.extraction_dir = dir / "file" / "trvl-backend"});
  run.join_watcher();
  std::vector<std::string> calls = run.calls();
  // An ASSERT, because calls[0] below must exist. Only the start of the message is compared, as
  // the rest is the system's own text.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].starts_with("evaluate_script: ") &&
              calls[0].find("<p>Failed to extract backend: ") != std::string::npos)
      << calls[0];
  EXPECT_EQ(run.backend_pid(), 0);
}

TEST(LaunchOnWindows, ClosingTheWindowWhileWaitingShowsNothing) {
  TempDir dir;
  testing::StatusServer holder(500);
  ShellRun run;
  run.launch({.extraction_dir = dir / "trvl-backend", .port = holder.port()});
  // Waits until the watcher has polled once, so that the close falls into the waiting and not
  // before it.
  ASSERT_TRUE(trovella::testing::wait_until([&] { return holder.requests() > 0; }, 10s));
  long pid = run.backend_pid();
  run.close_window();
  // The watcher may still be finishing a request when the window closes; only after the join is it
  // certain that it shows nothing.
  run.join_watcher();
  EXPECT_TRUE(run.calls().empty());
  EXPECT_FALSE(process_runs(pid));
}

TEST(LaunchOnWindows, TheBackendFolderNamedInTheEnvironmentKeepsItsNonAsciiName) {
  TempDir dir;
  // Latin, Greek and Japanese letters together fit no single legacy code page, so reading the
  // variable through one would lose some of them.
  std::filesystem::path folder = dir.path() / trovella::platform::path_from_utf8("Sjöström Ωμέγα 映画");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TROVELLA_BACKEND_DIR", folder.c_str()));
  // Read while the variable is set and compared after it is cleared, so that later tests in this
  // process do not see it.
  std::filesystem::path read = platform::default_extraction_dir();
  ::SetEnvironmentVariableW(L"TROVELLA_BACKEND_DIR", nullptr);
  EXPECT_EQ(read, folder);
}

}  // namespace
}  // namespace trovella::shell
