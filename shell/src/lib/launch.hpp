// The launch sequence: writes the backend into the extraction folder, starts
// it and hands the rest to the startup watcher on a thread of its own.
#ifndef TROVELLA_SHELL_LIB_LAUNCH_HPP
#define TROVELLA_SHELL_LIB_LAUNCH_HPP

#include "lib/launch_settings.hpp"
#include "lib/shell_state.hpp"
#include "platform/window.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace trovella::shell {

// Runs `work` on a new thread that nobody waits for.
void run_detached(std::function<void()> work);

// Main thread. Writes `backend_image` as the backend executable, starts it
// with "--port" and the port (and "--data-dir" and the settings folder when
// one is named), and fills `state.backend` (empty when nothing was started). Returns the failure to show on the failure page, or nothing
// when the backend was started; nothing is thrown. It may run before the
// window system starts, which then comes up while the backend does.
std::string start_backend(ShellState& state, const LaunchSettings& settings,
                          std::span<const std::byte> backend_image);

// Window-system thread, after the main window exists, before the event loop
// handles anything else. Hands the start's outcome (`failure` of
// start_backend) to the startup watcher, which `start_thread` runs (tests join
// it; the product detaches it).
void watch_backend(std::shared_ptr<Application> app, std::shared_ptr<ShellState> state,
                   const LaunchSettings& settings, std::string failure,
                   const std::function<void(std::function<void()>)>& start_thread = run_detached);

// Both, one after the other, as the launch sequence does.
void launch_backend(std::shared_ptr<Application> app, std::shared_ptr<ShellState> state,
                    const LaunchSettings& settings, std::span<const std::byte> backend_image,
                    const std::function<void(std::function<void()>)>& start_thread = run_detached);

}  // namespace trovella::shell

#endif
