// The origin of a page's address, by which the window knows the backend's
// own page from any other.
#ifndef TROVELLA_SHELL_PLATFORM_PAGE_ORIGIN_HPP
#define TROVELLA_SHELL_PLATFORM_PAGE_ORIGIN_HPP

#include <string>
#include <string_view>

namespace trovella::shell::platform {

// "http://127.0.0.1:7842" for "http://127.0.0.1:7842/settings?x#y": the
// scheme, host and port in lower case. Empty for an address without a host
// (about:blank, data:, file:), which is nobody's origin.
std::string origin_of(std::string_view url);

}  // namespace trovella::shell::platform

#endif
