// Where the backend finds itself, where the desktop program puts it, and
// where the user's settings live.
#ifndef TROVELLA_PLATFORM_PATHS_HPP
#define TROVELLA_PLATFORM_PATHS_HPP

#include <filesystem>

namespace trovella::platform {

// Full path of the running executable. Throws std::system_error.
std::filesystem::path executable_path();

// The folder "trvl-backend" that the desktop program writes the backend
// into: in the user's temporary folder (%TEMP%) on Windows; on Linux in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), since /tmp is shared
// by all users and emptied at boot. Throws std::runtime_error when that
// folder is not known.
std::filesystem::path backend_extraction_dir();

// The folder of the user's settings, where config.json, app.log and the
// secret key live when the desktop program starts the backend:
// $XDG_CONFIG_HOME/trovella (else ~/.config/trovella) on Linux,
// %APPDATA%\Trovella on Windows. Unlike the extraction folder, a folder
// that cleaners of caches and temporary files leave alone. Throws
// std::runtime_error when it is not known.
std::filesystem::path user_settings_dir();

// The environment variable `name` (ASCII) as a path, taken as the system
// keeps it: UTF-16 on Windows, whatever the code page; bytes elsewhere.
// Empty when it is not set.
std::filesystem::path environment_path(const char* name);

}  // namespace trovella::platform

#endif
