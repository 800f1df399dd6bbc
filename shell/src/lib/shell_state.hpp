// What the launch, the startup watcher and the window-destroyed handler share
// for the whole run.
#ifndef TROVELLA_SHELL_LIB_SHELL_STATE_HPP
#define TROVELLA_SHELL_LIB_SHELL_STATE_HPP

#include "platform/child_process.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace trovella::shell {

struct ShellState {
  // Set once the window is destroyed; the startup watcher reads it before every
  // health request and once more before it touches the window.
  std::atomic<bool> window_closed{false};
  // The backend child process, or null when none was started. Filled by the
  // launch before any other thread can see it; emptied by the
  // window-destroyed handler, which holds the lock until the child has ended.
  std::mutex backend_lock;
  std::unique_ptr<platform::ChildProcess> backend;
};

}  // namespace trovella::shell

#endif
