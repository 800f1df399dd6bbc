// The system the tests run on, so that one test can state what each platform
// gives.
#ifndef TROVELLA_TESTING_SYSTEM_HPP
#define TROVELLA_TESTING_SYSTEM_HPP

#include <filesystem>
#include <string>

namespace trovella::testing {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// "[Errno N] description": an operating-system failure as the backend tells
// it, for the system's own code N (errno, or a Windows error code).
std::string os_failure(int code);

// Makes `link` a symbolic link to `target`; false where the system cannot
// (Wine has none), and the test then skips.
bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Whether `path` itself is a symbolic link (std::filesystem cannot tell on
// Windows, where it follows links).
bool is_link(const std::filesystem::path& path);

}  // namespace trovella::testing

#endif
