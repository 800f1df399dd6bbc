#include "platform/file_copy.hpp"

#include "platform/posix_fd.hpp"

#include <fcntl.h>

namespace trovella::platform {

using posix::Fd;
using posix::throw_errno;

struct FileReader::Handle {
  std::filesystem::path path;
  Fd fd;
};

FileReader::FileReader(const std::filesystem::path& path)
    : handle_(new Handle{path, Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))}) {
  if (handle_->fd.get() < 0) throw_errno("cannot open", path);
  ::posix_fadvise(handle_->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileReader::~FileReader() = default;

std::size_t FileReader::read(std::span<char> buffer) {
  for (;;) {
    ssize_t n = ::read(handle_->fd.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw_errno("cannot read", handle_->path);
  }
}

struct PartFileWriter::Handle {
  std::filesystem::path dest;
  std::filesystem::path part;
  Fd fd;
  off_t written = 0;
  // The piece of the file whose write-back was started last.
  off_t pending_offset = 0;
  off_t pending_length = 0;
  bool can_push = true;  // the file system takes sync_file_range
  bool committed = false;
};

std::filesystem::path PartFileWriter::part_path(const std::filesystem::path& dest) {
  std::filesystem::path part = dest;
  part += ".part";
  return part;
}

PartFileWriter::PartFileWriter(const std::filesystem::path& dest) {
  std::filesystem::path part = part_path(dest);
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno("cannot create", part);
  handle_.reset(new Handle{dest, std::move(part), Fd(fd)});
}

PartFileWriter::~PartFileWriter() {
  if (handle_->committed) return;
  handle_->fd.close();
  ::unlink(handle_->part.c_str());
}

void PartFileWriter::write(std::span<const char> data) {
  Handle& h = *handle_;
  posix::write_all(h.fd.get(), {data.data(), data.size()}, h.part);
  off_t offset = h.written;
  h.written += static_cast<off_t>(data.size());
  if (!h.can_push || data.empty()) return;
  // Start the write-back of this piece, then wait for the previous one: the
  // copy then moves at the device's pace and the final flush stays short.
  if (::sync_file_range(h.fd.get(), offset, static_cast<off_t>(data.size()),
                        SYNC_FILE_RANGE_WRITE) != 0 ||
      (h.pending_length > 0 &&
       ::sync_file_range(h.fd.get(), h.pending_offset, h.pending_length,
                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                             SYNC_FILE_RANGE_WAIT_AFTER) != 0)) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ESPIPE)
      throw_errno("cannot write", h.part);
    h.can_push = false;  // the final fsync still makes the file durable
    return;
  }
  h.pending_offset = offset;
  h.pending_length = static_cast<off_t>(data.size());
}

void PartFileWriter::commit() {
  Handle& h = *handle_;
  if (::fsync(h.fd.get()) != 0) throw_errno("cannot flush", h.part);
  if (h.fd.close() != 0) throw_errno("cannot close", h.part);
  if (::rename(h.part.c_str(), h.dest.c_str()) != 0) throw_errno("cannot replace", h.dest);
  h.committed = true;
  posix::sync_directory(h.dest.parent_path());
}

}  // namespace trovella::platform
