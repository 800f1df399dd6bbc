#include "platform/extraction_files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace trovella::shell::platform {

namespace {

[[noreturn]] void throw_errno() { throw std::system_error(errno, std::generic_category()); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close is seen.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace

std::filesystem::path user_cache_dir() {
  // The XDG rules ignore a relative value.
  if (const char* dir = std::getenv("XDG_CACHE_HOME"); dir && *dir == '/') return dir;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".cache";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    return std::filesystem::path(pw->pw_dir) / ".cache";
  throw std::runtime_error("cannot determine the home folder");
}

void create_private_folder(const std::filesystem::path& dir) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    if (errno != ENOENT) throw_errno();
    if (dir.has_parent_path() && dir.parent_path() != dir)
      std::filesystem::create_directories(dir.parent_path());
    if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) throw_errno();
    if (::lstat(dir.c_str(), &info) != 0) throw_errno();
  }
  if (S_ISLNK(info.st_mode)) throw std::runtime_error(dir.string() + " is a symbolic link");
  if (!S_ISDIR(info.st_mode)) throw std::system_error(ENOTDIR, std::generic_category());
  if (info.st_uid != ::geteuid())
    throw std::runtime_error(dir.string() + " belongs to another user");
}

std::string executable_file_name(std::string_view name) { return std::string(name); }

void write_executable(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRWXU));
  if (fd.get() < 0) throw_errno();
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw_errno();
    if (written == 0) throw std::runtime_error("failed to write whole buffer");
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  // An earlier file of that name may have had any mode.
  if (::fchmod(fd.get(), S_IRWXU) != 0) throw_errno();
  if (fd.close() != 0) throw_errno();
}

}  // namespace trovella::shell::platform
