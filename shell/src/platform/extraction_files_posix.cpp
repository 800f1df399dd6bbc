#include "platform/extraction_files.hpp"

#include "platform/posix_fd.hpp"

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
}

std::string executable_file_name(std::string_view name) { return std::string(name); }

void write_executable(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  posix::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRWXU));
  if (fd.get() < 0) posix::throw_errno("cannot create", path);
  posix::write_all(fd.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path);
  // An earlier file of that name may have had any mode.
  if (::fchmod(fd.get(), S_IRWXU) != 0) posix::throw_errno("cannot set the mode of", path);
  if (fd.close() != 0) posix::throw_errno("cannot close", path);
}

}  // namespace trovella::shell::platform
