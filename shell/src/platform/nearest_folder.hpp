// Where a folder chooser opens for a path that may not exist (yet).
#ifndef TROVELLA_SHELL_PLATFORM_NEAREST_FOLDER_HPP
#define TROVELLA_SHELL_PLATFORM_NEAREST_FOLDER_HPP

#include <filesystem>

namespace trovella::shell::platform {

// `path` when it is a folder, else its nearest ancestor that is one; empty
// for a relative path with none, or when nothing of it exists.
inline std::filesystem::path nearest_folder(std::filesystem::path path) {
  std::error_code ec;
  while (!path.empty() && !std::filesystem::is_directory(path, ec)) {
    if (!path.has_relative_path()) return {};
    path = path.parent_path();
  }
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace trovella::shell::platform

#endif
