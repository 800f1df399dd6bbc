// The platform's window system with its web view.
#ifndef TROVELLA_SHELL_PLATFORM_WINDOW_SYSTEM_HPP
#define TROVELLA_SHELL_PLATFORM_WINDOW_SYSTEM_HPP

#include "lib/window.hpp"

#include <memory>

namespace trovella::shell::platform {

// Main thread, once. Connects to the display. Throws std::runtime_error when
// the window system cannot be started.
std::shared_ptr<Application> start_window_system(int& argc, char**& argv);

}  // namespace trovella::shell::platform

#endif
