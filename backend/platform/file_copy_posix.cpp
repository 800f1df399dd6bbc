#include "platform/file_copy.hpp"

#include "platform/posix_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace trovella::platform {

using posix::Fd;
using posix::throw_errno;

namespace {

// Most bytes moved per read or in-kernel copy: small reads let the kernel's
// read-ahead run ahead of the copy, where one large read waits for all of
// its bytes before asking for more, and each piece's write-back can start
// while the next one is read.
constexpr std::size_t kPieceSize = 1024 * 1024;

struct stat status_of(int fd, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw_errno("cannot examine", path);
  return status;
}

FileIdentity identity_of(const struct stat& status) {
  return {.size = static_cast<std::int64_t>(status.st_size),
          .modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                         status.st_mtim.tv_nsec};
}

// Creates the ".part" file anew. Whatever entry stands at its name is removed
// first, and the new file is created exclusively without following links, so
// a link planted there (again) makes the creation fail rather than write
// through it.
Fd create_part_file(const std::filesystem::path& part, const std::filesystem::path& dest) {
  for (int attempt = 0;; ++attempt) {
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) throw_errno("cannot create", dest);
    Fd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() >= 0) return fd;
    if (errno != EEXIST || attempt == 2) throw_errno("cannot create", dest);
  }
}

}  // namespace

struct FileReader::Handle {
  std::filesystem::path path;
  Fd fd;
  bool regular = false;
  FileIdentity identity;
};

FileReader::FileReader(const std::filesystem::path& path)
    : handle_(new Handle{path, Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))}) {
  if (handle_->fd.get() < 0) throw_errno("cannot open", path);
  struct stat status = status_of(handle_->fd.get(), path);
  handle_->regular = S_ISREG(status.st_mode);
  handle_->identity = identity_of(status);
  ::posix_fadvise(handle_->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileReader::~FileReader() = default;

bool FileReader::is_regular() const { return handle_->regular; }

const FileIdentity& FileReader::identity() const { return handle_->identity; }

FileIdentity FileReader::current_identity() const {
  return identity_of(status_of(handle_->fd.get(), handle_->path));
}

struct PartFileWriter::Handle {
  std::filesystem::path dest;
  std::filesystem::path part;
  Fd fd;
  off_t written = 0;
  // The chunk before the one being written: its write-back has started.
  off_t pending_offset = 0;
  off_t pending_length = 0;
  // Bytes go from file to file inside the kernel (copy_file_range) until it
  // refuses, typically between two file systems; then through `buffer`.
  bool in_kernel = true;
  std::unique_ptr<char[]> buffer;
  bool can_push = true;  // the file system takes sync_file_range
  bool committed = false;

  // Moves up to `limit` (at most kPieceSize) bytes from `source` to the end
  // of the file through user space; 0 at the end of the source.
  std::size_t copy_through_buffer(int source, const std::filesystem::path& source_path,
                                  std::size_t limit) {
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    for (;;) {
      ssize_t n = ::read(source, buffer.get(), limit);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_errno("cannot read", source_path);
      posix::write_all(fd.get(), {buffer.get(), static_cast<std::size_t>(n)}, dest);
      return static_cast<std::size_t>(n);
    }
  }

  // Starts the write-back of a piece just written.
  void start_write_back(off_t offset, off_t length) {
    if (can_push && ::sync_file_range(fd.get(), offset, length, SYNC_FILE_RANGE_WRITE) != 0)
      cannot_push();
  }

  // Waits until the chunk before the one just written is on the device and
  // takes the new one's place: the copy moves at the device's pace and the
  // final flush stays short.
  void wait_for_previous_chunk(off_t offset, off_t length) {
    if (can_push && pending_length > 0 &&
        ::sync_file_range(fd.get(), pending_offset, pending_length,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) != 0)
      cannot_push();
    pending_offset = offset;
    pending_length = length;
  }

  void cannot_push() {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ESPIPE)
      throw_errno("cannot write", dest);
    can_push = false;  // the final fsync still makes the file durable
  }
};

std::filesystem::path PartFileWriter::part_path(const std::filesystem::path& dest) {
  std::filesystem::path part = dest;
  part += ".part";
  return part;
}

PartFileWriter::PartFileWriter(const std::filesystem::path& dest) {
  std::filesystem::path part = part_path(dest);
  Fd fd = create_part_file(part, dest);
  handle_.reset(new Handle{dest, std::move(part), std::move(fd)});
}

PartFileWriter::~PartFileWriter() {
  if (handle_->committed) return;
  handle_->fd.close();
  ::unlink(handle_->part.c_str());
}

std::int64_t PartFileWriter::append_from(FileReader& source, std::int64_t limit) {
  Handle& h = *handle_;
  const int from = source.handle_->fd.get();
  const off_t start = h.written;
  while (h.written - start < limit) {
    // Piece by piece, each pushed on to the device while the next is read.
    auto wanted = std::min(static_cast<std::size_t>(limit - (h.written - start)), kPieceSize);
    ssize_t n = 0;
    if (h.in_kernel) {
      n = ::copy_file_range(from, nullptr, h.fd.get(), nullptr, wanted, 0);
      if (n < 0 && errno == EINTR) continue;
      // Refused (other file systems, a pipe), failing, or at what looks like
      // the end: the plain read and write say which, and name the right file.
      if (n <= 0) h.in_kernel = false;
    }
    if (!h.in_kernel)
      n = static_cast<ssize_t>(h.copy_through_buffer(from, source.handle_->path, wanted));
    if (n == 0) break;
    h.start_write_back(h.written, n);
    h.written += n;
    // A short read ends the chunk: a pipe gives what has come so far, and
    // that is reported before the copy waits for more.
    if (!h.in_kernel && static_cast<std::size_t>(n) < wanted) break;
  }
  h.wait_for_previous_chunk(start, h.written - start);
  return h.written - start;
}

void PartFileWriter::commit() {
  Handle& h = *handle_;
  if (::fsync(h.fd.get()) != 0) throw_errno("cannot flush", h.dest);
  if (h.fd.close() != 0) throw_errno("cannot close", h.dest);
  if (::rename(h.part.c_str(), h.dest.c_str()) != 0) throw_errno("cannot replace", h.dest);
  h.committed = true;
  posix::sync_directory(h.dest.parent_path());
}

}  // namespace trovella::platform
