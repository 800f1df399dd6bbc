#include "platform/process.hpp"

#include "platform/utf8_paths.hpp"

#include <boost/asio/post.hpp>

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace trovella::platform {

std::vector<std::string> command_line_arguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                       &::LocalFree);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) arguments.push_back(utf8_from_path(wide.get()[i]));
  return arguments;
}

// Windows has no signal for a closed pipe: the write fails with an error.
void ignore_broken_pipes() {}

// Windows sets no per-process limit on open files and sockets to raise.
void raise_open_file_limit() {}

// The C runtime's allocator on Windows has no start-up tunables.
void tune_memory_allocator(char** /*argv*/) {}

// Its heap hands large blocks back to the system as they are freed.
void release_free_memory() {}

struct StopRequests::State {
  boost::asio::io_context& loop;
  std::function<void()> stop;
  std::mutex mutex;
  std::condition_variable gone_cv;
  bool gone = false;
};

namespace {

// How long the close, logoff and shutdown notices are held back at most:
// Windows ends the process after five seconds anyway.
constexpr std::chrono::milliseconds kCleanUpLimit{4000};

std::mutex current_mutex;
std::shared_ptr<StopRequests::State> current;

BOOL WINAPI on_console_event(DWORD event) {
  std::shared_ptr<StopRequests::State> state;
  {
    std::lock_guard lock(current_mutex);
    state = current;
  }
  if (!state) return FALSE;
  boost::asio::post(state->loop, state->stop);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    std::unique_lock lock(state->mutex);
    state->gone_cv.wait_for(lock, kCleanUpLimit, [&] { return state->gone; });
  }
  return TRUE;
}

}  // namespace

StopRequests::StopRequests(boost::asio::io_context& loop, std::function<void()> stop)
    : state_(new State{loop, std::move(stop)}) {
  std::lock_guard lock(current_mutex);
  current = state_;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopRequests::~StopRequests() {
  {
    std::lock_guard lock(current_mutex);
    current.reset();
  }
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  std::lock_guard lock(state_->mutex);
  state_->gone = true;
  state_->gone_cv.notify_all();
}

}  // namespace trovella::platform
