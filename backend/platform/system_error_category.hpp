// The category of the system's own error codes (errno; on Windows those of
// GetLastError()), whose messages are the system's text in UTF-8. MinGW's
// std::system_category() knows no Windows code ("Unknown error"), so the
// Windows code makes its error codes with this one.
#ifndef TROVELLA_PLATFORM_SYSTEM_ERROR_CATEGORY_HPP
#define TROVELLA_PLATFORM_SYSTEM_ERROR_CATEGORY_HPP

#include <system_error>

namespace trovella::platform {

#ifdef _WIN32
const std::error_category& system_error_category();
#else
inline const std::error_category& system_error_category() { return std::system_category(); }
#endif

}  // namespace trovella::platform

#endif
