// What happens when the main window is destroyed.
#ifndef TROVELLA_SHELL_LIB_WINDOW_DESTROYED_HPP
#define TROVELLA_SHELL_LIB_WINDOW_DESTROYED_HPP

#include "lib/shell_state.hpp"

namespace trovella::shell {

// Window-system thread. Sets the window-closed flag, then terminates the
// backend forcibly and waits for it to end; it gets no shutdown request.
// Blocks until the child is gone. Failures are ignored.
void on_window_destroyed(ShellState& state);

}  // namespace trovella::shell

#endif
