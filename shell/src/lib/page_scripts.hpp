// The scripts the shell evaluates in its window's page.
#ifndef TROVELLA_SHELL_LIB_PAGE_SCRIPTS_HPP
#define TROVELLA_SHELL_LIB_PAGE_SCRIPTS_HPP

#include <cstdint>
#include <string>
#include <string_view>

namespace trovella::shell {

// Replaces the page with a dark full-window page: a red heading "Failed to
// start" and `message` below it. Each single quote of `message` is escaped for
// the script's single-quoted string; nothing else is, so a backslash in it
// escapes the character after it.
std::string failure_page_script(std::string_view message);

}  // namespace trovella::shell

#endif
