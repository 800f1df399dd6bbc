// The shell's entry: the window, the launch and the event loop.
#ifndef TROVELLA_SHELL_LIB_SHELL_MAIN_HPP
#define TROVELLA_SHELL_LIB_SHELL_MAIN_HPP

#include "lib/window.hpp"

#include <memory>

namespace trovella::shell {

// Main thread. Creates the main window (hidden), launches the backend with
// the product's settings, and runs `app` until the window is gone.
int shell_main(std::shared_ptr<Application> app);

}  // namespace trovella::shell

#endif
