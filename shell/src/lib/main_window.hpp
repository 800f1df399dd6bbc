// The settings of the shell's one window.
#ifndef TROVELLA_SHELL_LIB_MAIN_WINDOW_HPP
#define TROVELLA_SHELL_LIB_MAIN_WINDOW_HPP

#include "platform/window.hpp"

namespace trovella::shell {

// Hidden on an empty page until the launch shows it.
inline const WindowSettings kMainWindow{
    .label = "main", .title = "Trovella", .width = 1400, .height = 900, .initial_page = "about:blank"};

}  // namespace trovella::shell

#endif
