// The settings of the shell's one window.
#ifndef TROVELLA_SHELL_LIB_MAIN_WINDOW_HPP
#define TROVELLA_SHELL_LIB_MAIN_WINDOW_HPP

#include "platform/window.hpp"

namespace trovella::shell {

// Hidden on an empty page until the launch shows it; the web UI's background
// colour, so that the window is never white before the page has drawn.
inline const WindowSettings kMainWindow{.label = "main",
                                        .title = "Trovella",
                                        .width = 1400,
                                        .height = 900,
                                        .initial_page = "about:blank",
                                        .background = 0x0f1117};

}  // namespace trovella::shell

#endif
