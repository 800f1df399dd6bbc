// The shell's entry: one instance, the window, the launch and the event loop.
#ifndef TROVELLA_SHELL_LIB_SHELL_MAIN_HPP
#define TROVELLA_SHELL_LIB_SHELL_MAIN_HPP

namespace trovella::shell {

// Main thread. When Trovella already runs for the same backend folder, asks
// that instance to show its window and returns. Otherwise starts the window
// system, creates the main window (hidden), launches the backend with the
// product's settings, and runs until the window is gone. Returns the exit
// status.
int shell_main(int argc, char** argv);

}  // namespace trovella::shell

#endif
