// The scripts the shell evaluates in its window's page.
#ifndef TROVELLA_SHELL_LIB_PAGE_SCRIPTS_HPP
#define TROVELLA_SHELL_LIB_PAGE_SCRIPTS_HPP

#include <cstdint>
#include <string>
#include <string_view>

namespace trovella::shell {

// Sends the page to the backend's root, where it serves the web UI.
std::string navigation_script(std::uint16_t port);

// Replaces the page with a dark full-window page: a red heading "Failed to
// start" and `message` below it. Each single quote of `message` is escaped for
// the script's single-quoted string; nothing else is, so a backslash in it
// escapes the character after it.
std::string failure_page_script(std::string_view message);

}  // namespace trovella::shell

#endif
