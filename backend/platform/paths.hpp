// Where the backend finds itself and the current user's folders.
#ifndef TROVELLA_PLATFORM_PATHS_HPP
#define TROVELLA_PLATFORM_PATHS_HPP

#include <filesystem>

namespace trovella::platform {

// Full path of the running executable. Throws std::system_error.
std::filesystem::path executable_path();

// The user's folder for configuration that is private to them
// ($XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path user_config_dir();

// The user's folder for cached files ($XDG_CACHE_HOME, else ~/.cache).
std::filesystem::path user_cache_dir();

}  // namespace trovella::platform

#endif
