// The startup watcher: waits on its own thread until the backend answers its
// health route, then shows the web UI, or shows the failure page.
#ifndef TROVELLA_SHELL_LIB_STARTUP_WATCHER_HPP
#define TROVELLA_SHELL_LIB_STARTUP_WATCHER_HPP

#include "lib/launch_settings.hpp"
#include "lib/shell_state.hpp"
#include "platform/window.hpp"

#include <memory>
#include <string>

namespace trovella::shell {

struct StartupWatch {
  std::shared_ptr<Application> app;
  std::shared_ptr<const ShellState> state;  // for its window-closed flag
  LaunchSettings settings;
  // The launch failure to show at once; empty when the backend was started.
  std::string failure;
};

// Any thread but the window system's. Polls GET /api/health (one request time-out,
// a pause between attempts, the limit checked before each attempt), then
// navigates the main window to the backend and shows it, or shows the failure
// page. Touches nothing once the window is closed.
void watch_startup(const StartupWatch& watch);

}  // namespace trovella::shell

#endif
