/*
 * Writes, creates and reads files through POSIX descriptors. Both writers remove their new file if
 * a step of filling it fails. Errors leave as exceptions, but create_private_file answers false
 * for a name already taken.
 */
#include "platform/files.hpp"

#include "platform/posix_fd.hpp"

#include <sys/stat.h>

namespace trovella::platform {

using posix::Fd;
using posix::sync_directory;
using posix::throw_errno;
using posix::write_all;

const std::string_view kLineEnd = "\n";

void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           AtomicWrite how) {
  // Beside the target, since rename cannot cross file systems; mkostemp puts a unique name over
  // the X's.
  std::string temp = path.string() + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) throw_errno("cannot create", temp);
  try {
    if (::fchmod(fd.get(), how.executable ? S_IRWXU : S_IRUSR | S_IWUSR) != 0)
      throw_errno("cannot set the mode of", temp);
    write_all(fd.get(), content, temp);
    if (how.durable && ::fsync(fd.get()) != 0) throw_errno("cannot flush", temp);
    // Closed before the rename, so that a write error reported only here still keeps the old file.
    if (fd.close() != 0) throw_errno("cannot close", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) throw_errno("cannot replace", path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // The rename itself outlasts a power cut only once its folder is flushed too.
  if (how.durable) sync_directory(path.parent_path());
}

bool posix::create_private_file(const std::filesystem::path& path, std::string_view content) {
  // O_EXCL tests and creates in one step, so of several callers at once at most one gets true.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    throw_errno("cannot create", path);
  }
  try {
    write_all(fd.get(), content, path);
    if (::fsync(fd.get()) != 0) throw_errno("cannot flush", path);
    if (fd.close() != 0) throw_errno("cannot close", path);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return true;
}

void create_private_directories(const std::filesystem::path& dir) {
  // For "a/b" with neither there, the calls go down to "a" and then "", which ends them; "a" is
  // made first.
  if (dir.empty() || std::filesystem::is_directory(dir)) return;
  create_private_directories(dir.parent_path());
  // Another process may have made it since the check.
  if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) throw_errno("cannot create", dir);
}

std::int64_t file_size(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw_errno("cannot read the size of", path);
  return static_cast<std::int64_t>(status.st_size);
}

std::string read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw_errno("cannot open", path);
  std::string content;
  char buffer[65536];
  for (;;) {
    // Reads to the end without asking the size first, which is 0 for many files under /proc.
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno("cannot read", path);
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace trovella::platform
