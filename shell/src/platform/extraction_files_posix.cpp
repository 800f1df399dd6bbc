#include "platform/extraction_files.hpp"

#include "backend/platform/posix_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace trovella::shell::platform {

namespace posix = trovella::platform::posix;

void create_private_folder(const std::filesystem::path& dir) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    if (errno != ENOENT) posix::throw_errno("cannot look at", dir);
    if (dir.has_parent_path() && dir.parent_path() != dir)
      std::filesystem::create_directories(dir.parent_path());
    if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) posix::throw_errno("cannot create", dir);
    if (::lstat(dir.c_str(), &info) != 0) posix::throw_errno("cannot look at", dir);
  }
  if (S_ISLNK(info.st_mode)) throw std::runtime_error(dir.string() + " is a symbolic link");
  if (!S_ISDIR(info.st_mode))
    throw std::filesystem::filesystem_error("not a folder", dir,
                                            std::make_error_code(std::errc::not_a_directory));
  if (info.st_uid != ::geteuid())
    throw std::runtime_error(dir.string() + " belongs to another user");
  // Left open to others (by hand, or by an older program), the settings and
  // the program we start would be theirs to read or change. Not following a
  // link, so a folder swapped for one meanwhile is not what gets changed.
  mode_t narrowed = info.st_mode & S_IRWXU;
  if ((info.st_mode & 07777) != narrowed &&
      ::fchmodat(AT_FDCWD, dir.c_str(), narrowed, AT_SYMLINK_NOFOLLOW) != 0)
    posix::throw_errno("cannot make private", dir);
}

std::string executable_file_name(std::string_view name) { return std::string(name); }

}  // namespace trovella::shell::platform
