// The folder the shell writes the backend into, and the backend's file name.
#ifndef TROVELLA_SHELL_PLATFORM_EXTRACTION_FILES_HPP
#define TROVELLA_SHELL_PLATFORM_EXTRACTION_FILES_HPP

#include <filesystem>
#include <string>
#include <string_view>

namespace trovella::shell::platform {

// Creates `dir` and its missing parents, accessible to the owner only. An
// existing `dir` is used when it is a real folder of the current user, and
// whatever access it grants to others is taken away; a symbolic link or
// another user's folder is refused, since whoever controls it could put their
// own program where the shell then starts one.
// Throws std::system_error, or std::runtime_error for a refused folder.
void create_private_folder(const std::filesystem::path& dir);

// `name` with the platform's suffix for executables.
std::string executable_file_name(std::string_view name);

}  // namespace trovella::shell::platform

#endif
