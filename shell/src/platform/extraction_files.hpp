// The folder the shell writes the backend into, and the backend in it.
#ifndef TROVELLA_SHELL_PLATFORM_EXTRACTION_FILES_HPP
#define TROVELLA_SHELL_PLATFORM_EXTRACTION_FILES_HPP

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace trovella::shell::platform {

// $TROVELLA_BACKEND_DIR when set (the demo points it at a folder of its own),
// else "trvl-backend" in the user's cache folder (in %TEMP% on Windows).
// Throws std::runtime_error when neither is known.
std::filesystem::path default_extraction_dir();

// Creates `dir` and its missing parents, accessible to the owner only. An
// existing `dir` is used when it is a real folder of the current user, and
// whatever access it grants to others is taken away; a symbolic link or
// another user's folder is refused, since whoever controls it could put their
// own program where the shell then starts one.
// Throws std::system_error, or std::runtime_error for a refused folder.
void create_private_folder(const std::filesystem::path& dir);

// `name` with the platform's suffix for executables.
std::string executable_file_name(std::string_view name);

// Writes `image` as the program "backend" (with the platform's suffix for
// executables) into `dir`, a folder made by create_private_folder, and returns
// its path. The program is put in its place whole: a backend still running
// from an earlier file of that name (or one still being started) keeps that
// one. Throws std::system_error.
std::filesystem::path write_backend_program(const std::filesystem::path& dir,
                                            std::span<const std::byte> image);

}  // namespace trovella::shell::platform

#endif
