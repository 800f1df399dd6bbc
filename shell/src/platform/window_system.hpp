// The platform's window system with its web view.
#ifndef TROVELLA_SHELL_PLATFORM_WINDOW_SYSTEM_HPP
#define TROVELLA_SHELL_PLATFORM_WINDOW_SYSTEM_HPP

#include "platform/window.hpp"

#include <memory>
#include <string>

namespace trovella::shell::platform {

// Main thread, once. Connects to the display. Throws std::runtime_error when
// the window system cannot be started.
std::shared_ptr<Application> start_window_system(int& argc, char**& argv);

// The activation token that the launcher gave this start (for instance
// $DESKTOP_STARTUP_ID on X11, $XDG_ACTIVATION_TOKEN on Wayland), taken out of
// the environment; empty when there is none. For a start that hands over to
// the running instance instead of starting the window system.
std::string take_activation_token();

}  // namespace trovella::shell::platform

#endif
