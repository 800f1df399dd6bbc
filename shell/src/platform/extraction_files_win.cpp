#include "platform/extraction_files.hpp"

#include "backend/platform/utf8_paths.hpp"
#include "backend/platform/windows_handle.hpp"

#include <stdexcept>

namespace trovella::shell::platform {

// The folder lies in the user's own temporary folder, which only its owner
// (and the administrators) may enter, so it needs no access of its own. A
// link or junction in its place could still lead the program elsewhere.
void create_private_folder(const std::filesystem::path& dir) {
  DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      trovella::platform::windows::throw_last_error("cannot look at", dir);
    std::filesystem::create_directories(dir);
    attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      trovella::platform::windows::throw_last_error("cannot look at", dir);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    throw std::runtime_error(trovella::platform::utf8_from_path(dir) + " is a symbolic link");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::filesystem::filesystem_error("not a folder", dir,
                                            std::make_error_code(std::errc::not_a_directory));
}

std::string executable_file_name(std::string_view name) { return std::string(name) + ".exe"; }

}  // namespace trovella::shell::platform
