/*
 * Ends the backend, raising the flag first so that the watcher can stop during the blocking wait.
 */
#include "lib/window_destroyed.hpp"

namespace trovella::shell {

void on_window_destroyed(ShellState& state) {
  state.window_closed = true;
  std::lock_guard lock(state.backend_lock);
  if (std::unique_ptr<platform::ChildProcess> backend = std::move(state.backend)) {
    backend->terminate();
    backend->wait();
  }
}

}  // namespace trovella::shell
