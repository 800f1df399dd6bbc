// Trovella.exe itself under Wine, which has no WebView2 runtime: the window
// that says so, the backend it starts in %TEMP%\trvl-backend (its settings
// and log in %APPDATA%\Trovella) and ends with it (closed or killed), and a
// second start handing over to the first.
#include "lib/health_probe.hpp"
#include "lib/launch_settings.hpp"
#include "platform/window_classes_win.hpp"
#include "testing/child_process.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;
using trovella::testing::TempDir;

// The visible main window of process `pid`, or null.
HWND main_window_of(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found = nullptr;
  } search{pid};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (owner != search.pid || std::wstring_view(name) != platform::kMainWindowClass ||
            !::IsWindowVisible(window))
          return TRUE;
        search.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The processes that run `program`.
std::vector<DWORD> processes_running(const std::filesystem::path& program) {
  std::filesystem::path wanted = std::filesystem::absolute(program);
  wanted.make_preferred();
  std::vector<DWORD> found;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{.dwSize = sizeof(PROCESSENTRY32W)};
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (::QueryFullProcessImageNameW(process, 0, path, &size) &&
        ::CompareStringOrdinal(path, static_cast<int>(size), wanted.c_str(), -1, TRUE) == CSTR_EQUAL)
      found.push_back(entry.th32ProcessID);
    ::CloseHandle(process);
  }
  ::CloseHandle(snapshot);
  return found;
}

class TrovellaExe : public ::testing::Test {
 protected:
  // Trovella.exe with the test's folders as its %TEMP% and %APPDATA%, which
  // it inherits.
  std::unique_ptr<trovella::testing::ChildProcess> start_trovella(const char* name) {
    struct Kept {
      const wchar_t* name;
      wchar_t value[MAX_PATH * 2] = {};
      DWORD length = 0;
    } kept[] = {{L"TEMP"}, {L"APPDATA"}};
    for (Kept& variable : kept) variable.length = ::GetEnvironmentVariableW(variable.name, variable.value, MAX_PATH * 2);
    ::SetEnvironmentVariableW(L"TEMP", temp_.c_str());
    ::SetEnvironmentVariableW(L"APPDATA", app_data_.c_str());
    auto trovella = std::make_unique<trovella::testing::ChildProcess>(
        TROVELLA_SHELL_EXE, std::vector<std::string>{}, dir_ / name);
    for (const Kept& variable : kept) ::SetEnvironmentVariableW(variable.name, variable.length ? variable.value : nullptr);
    return trovella;
  }

  // The main window of the running Trovella.exe, once it is shown.
  HWND wait_for_window() {
    HWND window = nullptr;
    trovella::testing::wait_until(
        [&] {
          for (DWORD pid : processes_running(TROVELLA_SHELL_EXE))
            if ((window = main_window_of(pid))) return true;
          return false;
        },
        30s);
    return window;
  }

  bool backend_runs() { return !processes_running(backend_).empty(); }

  TempDir dir_;
  std::filesystem::path temp_ = dir_ / "Temp";
  std::filesystem::path app_data_ = dir_ / "AppData" / "Roaming";
  std::filesystem::path backend_ = temp_ / "trvl-backend" / "backend.exe";
};

TEST_F(TrovellaExe, SaysTheRuntimeIsMissingRunsTheBackendAndEndsItWhenClosed) {
  std::filesystem::create_directories(temp_);
  auto trovella = start_trovella("trovella");
  HWND window = wait_for_window();
  ASSERT_TRUE(window) << trovella->err();
  HWND message = ::FindWindowExW(window, nullptr, L"Static", nullptr);
  ASSERT_TRUE(message);
  wchar_t text[512] = {};
  ::GetWindowTextW(message, text, 512);
  EXPECT_NE(std::wstring_view(text).find(L"WebView2 Runtime"), std::wstring_view::npos);
  // The message does not wait for the launch, which runs beside it.
  ASSERT_TRUE(trovella::testing::wait_until([&] { return backend_runs(); }, 10s));
  EXPECT_TRUE(trovella::testing::read_file(backend_) ==
              trovella::testing::read_file(TROVELLA_BACKEND_IMAGE_FILE));
  // Its log in the user's settings folder, out of reach of the clean-up of
  // temporary files.
  EXPECT_TRUE(testing::wait_until([&] { return std::filesystem::exists(app_data_ / "Trovella" / "app.log"); }, 10s));
  EXPECT_FALSE(std::filesystem::exists(backend_.parent_path() / "app.log"));

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(trovella->wait(20s), 0) << trovella->err();
  EXPECT_FALSE(backend_runs()) << "terminated with the window";
}

TEST_F(TrovellaExe, TheBackendEndsWithTrovellaKilled) {
  std::filesystem::create_directories(temp_);
  auto trovella = start_trovella("trovella");
  ASSERT_TRUE(wait_for_window()) << trovella->err();
  ASSERT_TRUE(trovella::testing::wait_until([&] { return backend_runs(); }, 10s));
  // Answering, so out of its suspended start and inside the job: a launcher
  // killed before that leaves it outside.
  ASSERT_TRUE(trovella::testing::wait_until([] { return backend_answers_health(LaunchSettings{}.port, 1s); }, 20s));
  trovella.reset();  // killed: TerminateProcess, no cleanup of its own
  EXPECT_TRUE(trovella::testing::wait_until([&] { return !backend_runs(); }, 10s))
      << "the job ends the backend once the killed launcher's handle closes";
}

TEST_F(TrovellaExe, ASecondStartHandsOverToTheFirstAndEnds) {
  std::filesystem::create_directories(temp_);
  auto first = start_trovella("first");
  HWND window = wait_for_window();
  ASSERT_TRUE(window) << first->err();
  auto second = start_trovella("second");
  EXPECT_EQ(second->wait(20s), 0) << second->err();
  EXPECT_FALSE(first->wait(0s)) << "the first runs on";
  EXPECT_EQ(processes_running(TROVELLA_SHELL_EXE).size(), 1u);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first->wait(20s), 0) << first->err();
}

}  // namespace
}  // namespace trovella::shell
