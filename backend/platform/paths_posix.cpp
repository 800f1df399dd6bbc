/*
 * Finds the backend's folders from the environment, with the home folder as the base when an XDG
 * variable is unset or not absolute. The folders are only named here, not created.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace trovella::platform {

namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // An unset or empty HOME leads to the entry of the real user id in the user database.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  throw std::runtime_error("cannot determine the home folder");
}

}  // namespace

std::filesystem::path executable_path() {
  return std::filesystem::read_symlink("/proc/self/exe");
}

std::filesystem::path user_settings_dir() {
  // The XDG rules ignore a relative value.
  if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir == '/')
    return std::filesystem::path(dir) / "trovella";
  return home_dir() / ".config" / "trovella";
}

std::filesystem::path backend_extraction_dir() {
  if (const char* dir = std::getenv("XDG_CACHE_HOME"); dir && *dir == '/')
    return std::filesystem::path(dir) / "trvl-backend";
  return home_dir() / ".cache" / "trvl-backend";
}

std::filesystem::path environment_path(const char* name) {
  const char* value = std::getenv(name);
  // A path must not be built from a null pointer, so an unset variable becomes an empty path.
  return value ? value : "";
}

}  // namespace trovella::platform
