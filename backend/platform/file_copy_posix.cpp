#include "platform/file_copy.hpp"

#include "platform/posix_fd.hpp"
#include "platform/posix_folder_flushes.hpp"
#include "platform/source_record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>

namespace trovella::platform {

using posix::Fd;
using posix::throw_errno;

namespace {

// Most bytes moved per read or in-kernel copy: small reads let the kernel's
// read-ahead run ahead of the copy, where one large read waits for all of
// its bytes before asking for more, and each piece's write-back can start
// while the next one is read.
constexpr std::size_t kPieceSize = 1024 * 1024;
// Most bytes written but not yet known to be on the device: the copy moves at
// the device's pace, and the final flush stays short.
constexpr off_t kWriteBehind = 16 * 1024 * 1024;
// Least bytes whose write-back is started at once: large requests keep the
// device's per-request costs low, and a small file goes in one at its flush.
constexpr off_t kPushPiece = 8 * 1024 * 1024;
// A copy read back while it is written goes window by window: each window is
// asked of the device as soon as all of it is there, and read once the next
// one has been asked for, so that the device reads it while the copy goes on.
constexpr off_t kReadBackWindow = 32 * 1024 * 1024;
// Bytes asked of the device per read-ahead request: the kernel cuts each
// request to the device's read-ahead size.
constexpr off_t kFetchPiece = 1024 * 1024;

// Where the source's identity is kept with a partial copy.
constexpr const char* kSourceAttribute = "user.trovella.source";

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

// A plain file of this user with no other name: what a partial copy may be.
bool is_own_plain_file(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

// The record in the side file, read without following a link.
std::optional<FileIdentity> read_side_record(const std::filesystem::path& side) {
  Fd fd(::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !is_own_plain_file(status))
    return std::nullopt;
  char text[128];
  ssize_t n = ::read(fd.get(), text, sizeof text);
  if (n <= 0) return std::nullopt;
  return parse_source_record({text, static_cast<std::size_t>(n)});
}

// The record kept with the ".part" file open at `fd`: its extended
// attribute, else the side file.
std::optional<FileIdentity> read_record(int fd, const std::filesystem::path& side) {
  char text[128];
  ssize_t n = ::fgetxattr(fd, kSourceAttribute, text, sizeof text);
  if (n > 0) return parse_source_record({text, static_cast<std::size_t>(n)});
  return read_side_record(side);
}

void remove_entry(const std::filesystem::path& path) { ::unlink(path.c_str()); }

// Creates the ".part" file anew. Whatever entry stands at its name is removed
// first, and the new file is created exclusively without following links, so
// a link planted there (again) makes the creation fail rather than write
// through it.
Fd create_part_file(const std::filesystem::path& part, const std::filesystem::path& dest) {
  for (int attempt = 0;; ++attempt) {
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) throw_errno("cannot create", dest);
    Fd fd(::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() >= 0) return fd;
    if (errno != EEXIST || attempt == 2) throw_errno("cannot create", dest);
  }
}

// The earlier partial copy at `part`, open for reading and writing, when it
// may be taken over as a copy of `source`.
std::optional<Fd> open_earlier_part(const std::filesystem::path& part,
                                    const FileIdentity& source) {
  struct stat named {};
  if (::lstat(part.c_str(), &named) != 0 || !is_own_plain_file(named)) return std::nullopt;
  Fd fd(::open(part.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !is_own_plain_file(opened) ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
      opened.st_size > source.size)
    return std::nullopt;
  if (read_record(fd.get(), source_record_path(part)) != source) return std::nullopt;
  if (::lseek(fd.get(), 0, SEEK_END) < 0) return std::nullopt;
  return fd;
}

// Reads up to `length` bytes at `offset` into `bytes`, fewer only at the
// end of the file; gives how many.
std::size_t read_into(int fd, std::int64_t offset, char* bytes, std::size_t length,
                      const std::filesystem::path& path) {
  std::size_t filled = 0;
  while (filled < length) {
    ssize_t n = ::pread(fd, bytes + filled, length - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno("cannot read", path);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

std::string read_at_offset(int fd, std::int64_t offset, std::int64_t length,
                           const std::filesystem::path& path) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  bytes.resize(read_into(fd, offset, bytes.data(), bytes.size(), path));
  return bytes;
}

// Hands the bytes of [begin, end) to `seen`, piece by piece.
void read_pieces(int fd, std::int64_t begin, std::int64_t end, const BytesSeen& seen,
                 const std::filesystem::path& path) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
  for (std::int64_t offset = begin; offset < end;) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(kPieceSize, end - offset));
    std::size_t got = read_into(fd, offset, buffer.get(), wanted, path);
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    seen({buffer.get(), got});
  }
}

}  // namespace

FileIdentity file_identity(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw_errno("cannot examine", path);
  return identity_of(status);
}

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

std::string FileReader::read_at(std::int64_t offset, std::int64_t length) const {
  return read_at_offset(handle_->fd.get(), offset, length, handle_->path);
}

void FileReader::start_at(std::int64_t offset, const BytesSeen& seen) {
  if (seen) read_pieces(handle_->fd.get(), 0, offset, seen, handle_->path);
  // A pipe starts where it is, and cannot seek.
  if (offset > 0 && ::lseek(handle_->fd.get(), offset, SEEK_SET) < 0)
    throw_errno("cannot read", handle_->path);
}

struct PartFileWriter::Handle {
  std::filesystem::path dest;
  // Announced to the flushes of its folder from the start, so that the files
  // written there before it may wait for it and flush together with it.
  posix::ComingFile coming{dest.parent_path()};
  std::filesystem::path part;
  std::filesystem::path side;  // the record's file where there are no extended attributes
  std::optional<FileIdentity> source;
  Fd fd;
  off_t written = 0;
  // Everything before this offset is on its way to the device.
  off_t pushed = 0;
  // Everything before this offset is known to be on the device.
  off_t settled = 0;
  bool flushed = false;
  // The read-back: bytes before `checked` were handed over, the window
  // [asked, fetched) is the last one asked of the device.
  off_t checked = 0;
  off_t asked = 0;
  off_t fetched = 0;
  // Bytes go from file to file inside the kernel (copy_file_range) until it
  // refuses, typically between two file systems; then through `buffer`.
  bool in_kernel = true;
  std::unique_ptr<char[]> buffer;
  bool can_push = true;  // the file system takes sync_file_range
  bool recorded = false;  // the source's identity is kept with the file
  bool in_attribute = false;
  bool discarded = false;
  bool placed = false;

  // Creates the file anew and records the source with it, in an extended
  // attribute where the file system has them, else in the side file. A
  // record that cannot be written leaves the file without one: it is then
  // not taken over later, only started over.
  void create() {
    remove_entry(side);
    fd = create_part_file(part, dest);
    written = pushed = settled = checked = asked = fetched = 0;
    flushed = recorded = in_attribute = false;
    if (!source) return;
    std::string text = source_record_text(*source);
    if (::fsetxattr(fd.get(), kSourceAttribute, text.data(), text.size(), 0) == 0) {
      recorded = in_attribute = true;
    } else if (errno == ENOTSUP || errno == EOPNOTSUPP) {
      Fd side_fd(::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      recorded = side_fd.get() >= 0 &&
                 ::write(side_fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 side_fd.close() == 0;
    }
  }

  // Moves up to `limit` (at most kPieceSize) bytes from `source` to the end
  // of the file through user space; 0 at the end of the source.
  std::size_t copy_through_buffer(int source_fd, const std::filesystem::path& source_path,
                                  std::size_t limit, const BytesSeen& seen) {
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    for (;;) {
      ssize_t n = ::read(source_fd, buffer.get(), limit);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_errno("cannot read", source_path);
      std::string_view piece(buffer.get(), static_cast<std::size_t>(n));
      if (seen && n > 0) seen(piece);
      posix::write_all(fd.get(), piece, dest);
      return piece.size();
    }
  }

  // Starts the write-back of what was written since the last push once it
  // is large enough, and waits until all but the last kWriteBehind bytes are
  // on the device.
  void push() {
    if (!can_push) return;
    if (written - pushed >= kPushPiece) {
      if (::sync_file_range(fd.get(), pushed, written - pushed, SYNC_FILE_RANGE_WRITE) != 0)
        return cannot_push();
      pushed = written;
    }
    off_t due = written - kWriteBehind;
    if (due <= settled) return;
    if (::sync_file_range(fd.get(), settled, due - settled,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) != 0)
      return cannot_push();
    settled = due;
  }

  // Asks the device for the bytes from `fetched` to `end`, all on it: their
  // pages, clean, are dropped from the cache and read again.
  void fetch(off_t end) {
    // To the end of the file, its last page is dropped even when partial.
    ::posix_fadvise(fd.get(), fetched, end == written ? 0 : end - fetched, POSIX_FADV_DONTNEED);
    for (off_t at = fetched; at < end; at += kFetchPiece)
      ::posix_fadvise(fd.get(), at, std::min(kFetchPiece, end - at), POSIX_FADV_WILLNEED);
    asked = fetched;
    fetched = end;
  }

  void hand_over(off_t until, const BytesSeen& seen) {
    read_pieces(fd.get(), checked, until, seen, dest);
    checked = until;
  }

  void cannot_push() {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ESPIPE)
      throw_errno("cannot write", dest);
    can_push = false;  // the final fsync still makes the file durable
  }
};

PartFileWriter::PartFileWriter(const std::filesystem::path& dest,
                               const std::optional<FileIdentity>& source)
    : handle_(new Handle{.dest = dest, .part = part_path(dest), .source = source}) {
  Handle& h = *handle_;
  h.side = source_record_path(h.part);
  std::optional<Fd> earlier = source ? open_earlier_part(h.part, *source) : std::nullopt;
  if (!earlier) {
    h.create();
    return;
  }
  h.fd = std::move(*earlier);
  // What the earlier copy wrote may still wait in the cache: it is settled
  // with the first bytes pushed.
  h.written = static_cast<off_t>(size());
  h.recorded = true;
  char probe;
  h.in_attribute = ::fgetxattr(h.fd.get(), kSourceAttribute, &probe, 0) > 0;
}

PartFileWriter::~PartFileWriter() {
  Handle& h = *handle_;
  if (h.placed || (h.recorded && !h.discarded)) return;
  h.fd.close();
  remove_entry(h.part);
  remove_entry(h.side);
}

std::int64_t PartFileWriter::size() const {
  return status_of(handle_->fd.get(), handle_->dest).st_size;
}

std::string PartFileWriter::read_at(std::int64_t offset, std::int64_t length) const {
  return read_at_offset(handle_->fd.get(), offset, length, handle_->dest);
}

void PartFileWriter::start_over() {
  Handle& h = *handle_;
  h.fd.close();
  h.create();
}

std::int64_t PartFileWriter::append_from(FileReader& source, std::int64_t limit,
                                         const BytesSeen& seen) {
  Handle& h = *handle_;
  const int from = source.handle_->fd.get();
  const off_t start = h.written;
  while (h.written - start < limit) {
    // Piece by piece, pushed on to the device while the next ones are read.
    auto wanted = std::min(static_cast<std::size_t>(limit - (h.written - start)), kPieceSize);
    ssize_t n = 0;
    if (h.in_kernel && !seen) {
      n = ::copy_file_range(from, nullptr, h.fd.get(), nullptr, wanted, 0);
      if (n < 0 && errno == EINTR) continue;
      // Refused (other file systems, a pipe), failing, or at what looks like
      // the end: the plain read and write say which, and name the right file.
      if (n <= 0) h.in_kernel = false;
    }
    if (!h.in_kernel || seen)
      n = static_cast<ssize_t>(h.copy_through_buffer(from, source.handle_->path, wanted, seen));
    if (n == 0) break;
    h.written += n;
    h.push();
    // A short read ends the call: a pipe gives what has come so far, and
    // that is reported before the copy waits for more.
    if ((!h.in_kernel || seen) && static_cast<std::size_t>(n) < wanted) break;
  }
  return h.written - start;
}

void PartFileWriter::flush() {
  Handle& h = *handle_;
  // The bytes reach the device before the file waits for its flush, so that
  // the fsyncs of a flush carry little more than the file system's records
  // and end together.
  if (h.can_push && ::sync_file_range(h.fd.get(), h.settled, 0,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                          SYNC_FILE_RANGE_WAIT_AFTER) != 0)
    h.cannot_push();
  if (h.coming.flush(h.fd.get()) != 0) throw_errno("cannot flush", h.dest);
  h.flushed = true;
}

void PartFileWriter::read_back(const BytesSeen& seen) {
  Handle& h = *handle_;
  const off_t on_device = h.flushed ? h.written : h.settled;
  for (;;) {
    off_t end = std::min(h.fetched + kReadBackWindow, on_device);
    if (end == h.fetched || (end - h.fetched < kReadBackWindow && !h.flushed)) break;
    h.fetch(end);
    h.hand_over(h.asked, seen);
  }
  if (h.flushed) h.hand_over(h.written, seen);
}

void PartFileWriter::put_in_place() {
  Handle& h = *handle_;
  if (h.in_attribute) ::fremovexattr(h.fd.get(), kSourceAttribute);
  if (h.fd.close() != 0) throw_errno("cannot close", h.dest);
  if (::rename(h.part.c_str(), h.dest.c_str()) != 0) throw_errno("cannot replace", h.dest);
  h.placed = true;
  remove_entry(h.side);
  h.coming.renamed();
  h.coming.flush_folder();
}

void PartFileWriter::discard() { handle_->discarded = true; }

std::optional<std::int64_t> partial_copy_size(const std::filesystem::path& dest,
                                              const FileIdentity& source) {
  std::filesystem::path part = PartFileWriter::part_path(dest);
  std::optional<Fd> earlier = open_earlier_part(part, source);
  if (!earlier) return std::nullopt;
  return static_cast<std::int64_t>(status_of(earlier->get(), dest).st_size);
}

}  // namespace trovella::platform
