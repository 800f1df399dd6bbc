/*
 * Implements the file primitives with POSIX and Linux calls on descriptors. The file-system object
 * opens a descriptor, hints that it will be read in sequence, and hands it to a file object that
 * owns it and carries the path that its errors name. Positioned reads and writes leave the
 * descriptor's position alone, while sequential reads and kernel copies advance the source's. Two
 * flags per file start out true and drop for good once the kernel gives no in-kernel copy or
 * refuses range write-back; callers then get "nothing" or `begin` and fall back. Written ranges
 * have to be settled before they are refetched, and only a flush makes them durable.
 */
#include "platform/file_system.hpp"

#include "platform/host_file_system.hpp"
#include "platform/posix_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>

namespace trovella::platform {

using posix::Fd;
using posix::throw_errno;

namespace {

// Where the record of a file is kept, on file systems with extended attributes.
constexpr const char* kRecordAttribute = "user.trovella.source";
// Bytes asked of the device per read-ahead request: the kernel cuts each
// request to the device's read-ahead size anyway.
constexpr off_t kFetchPiece = 1024 * 1024;

// Widened before multiplying, so that the product is computed in 64 bits. 2 s and 5 ns give
// 2'000'000'005; a time before 1970, -1 s and 500'000'000 ns, gives -500'000'000.
std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Ownership is judged by the effective user, the one whose rights the process acts with.
FileStatus status_of(const struct stat& status) {
  return {.regular = S_ISREG(status.st_mode),
          .own = status.st_uid == ::geteuid(),
          .links = static_cast<std::int64_t>(status.st_nlink),
          .size = static_cast<std::int64_t>(status.st_size),
          .modified_ns = nanoseconds(status.st_mtim),
          .changed_ns = nanoseconds(status.st_ctim),
          .device = static_cast<std::uint64_t>(status.st_dev),
          .file_id = static_cast<std::uint64_t>(status.st_ino)};
}

class PosixFile final : public File {
 public:
  PosixFile(Fd fd, std::filesystem::path named) : fd_(std::move(fd)), named_(std::move(named)) {}

  FileStatus status() const override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) throw_errno("cannot examine", named_);
    return status_of(status);
  }

  std::size_t read_at(std::int64_t offset, std::span<char> into) override {
    std::size_t filled = 0;
    // pread may give less than asked, so the loop goes on behind what has come: after 3000 of 8192
    // bytes it asks for 5192 at offset + 3000. Only a read of 0 bytes, the end of the file, stops
    // it early.
    while (filled < into.size()) {
      ssize_t n = ::pread(fd_.get(), into.data() + filled, into.size() - filled,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_errno("cannot read", named_);
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    return filled;
  }

  std::size_t read_next(std::span<char> into) override {
    for (;;) {
      ssize_t n = ::read(fd_.get(), into.data(), into.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_errno("cannot read", named_);
      return static_cast<std::size_t>(n);
    }
  }

  void seek(std::int64_t offset) override {
    if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throw_errno("cannot read", named_);
  }

  void write_at(std::int64_t offset, std::string_view bytes) override {
    // pwrite may take only part of the bytes; the rest goes out from the advanced offset. A
    // failure can therefore leave a first part written.
    while (!bytes.empty()) {
      ssize_t n = ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_errno("cannot write", named_);
      offset += n;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::optional<std::size_t> copy_from(File& source, std::int64_t offset, std::size_t length) override {
    auto* from = dynamic_cast<PosixFile*>(&source);
    if (!from || !in_kernel_) return std::nullopt;
    auto at = static_cast<off_t>(offset);
    for (;;) {
      // The null offset makes the kernel use and advance the source's own position, while `at`
      // sets the place in this file, whose position stays put. The count may be below `length`, so
      // the caller has to go on from what was moved.
      ssize_t n = ::copy_file_range(from->fd_.get(), nullptr, fd_.get(), &at, length, 0);
      if (n < 0 && errno == EINTR) continue;
      // Refused (other file systems, a pipe), failing, or at what looks like
      // the end: the plain read and write say which, and name the right file.
      if (n <= 0) {
        // Stays off for this destination from here on, whatever the source. The call moved
        // nothing, so the source's position still stands at the first byte not copied and
        // read_next() goes on from there.
        in_kernel_ = false;
        return std::nullopt;
      }
      return static_cast<std::size_t>(n);
    }
  }

  void resize(std::int64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) throw_errno("cannot write", named_);
  }

  void push(std::int64_t begin, std::int64_t end) override {
    if (can_push_ && ::sync_file_range(fd_.get(), begin, end - begin, SYNC_FILE_RANGE_WRITE) != 0)
      cannot_push();
  }

  std::int64_t settle(std::int64_t begin, std::int64_t end) override {
    if (!can_push_) return begin;
    // The three flags together wait for write-back already under way (that of push()), start it
    // for pages still dirty, and wait for that too. Without the last, the call could return with
    // bytes still on their way.
    if (::sync_file_range(fd_.get(), begin, end - begin,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
      cannot_push();
      return begin;
    }
    return end;
  }

  void flush() override {
    if (::fsync(fd_.get()) != 0) throw_errno("cannot flush", named_);
  }

  // Both steps are advice whose results are ignored. Pages not yet written back are not dropped,
  // hence the need to settle first. With a file of 10'000 bytes, refetch(8192, 10'000) passes
  // length 0; a range of 2.5 MiB is asked for again in pieces of 1, 1 and 0.5 MiB.
  void refetch(std::int64_t begin, std::int64_t end) override {
    // Clean pages are dropped, and read again from the device ahead of the
    // reads; to the end of the file (length 0) its last page goes too, even
    // when partial.
    const auto file_size = status().size;
    ::posix_fadvise(fd_.get(), begin, end >= file_size ? 0 : end - begin, POSIX_FADV_DONTNEED);
    for (off_t at = begin; at < end; at += kFetchPiece)
      ::posix_fadvise(fd_.get(), at, std::min<off_t>(kFetchPiece, end - at), POSIX_FADV_WILLNEED);
  }

  // An ordinary read through the page cache: it shows what the device holds only for ranges that
  // refetch() has dropped beforehand.
  std::size_t read_from_device(std::int64_t offset, std::span<char> into) override {
    return read_at(offset, into);
  }

  std::optional<std::string> read_record() override {
    // A record longer than this buffer makes the call fail, and so reads as no record, just like
    // an empty one.
    char text[256];
    ssize_t n = ::fgetxattr(fd_.get(), kRecordAttribute, text, sizeof text);
    if (n <= 0) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(n));
  }

  bool write_record(std::string_view text) override {
    if (::fsetxattr(fd_.get(), kRecordAttribute, text.data(), text.size(), 0) == 0) return true;
    if (errno == ENOTSUP || errno == EOPNOTSUPP) return false;
    throw_errno("cannot write", named_);
  }

  void remove_record() override { ::fremovexattr(fd_.get(), kRecordAttribute); }

  void close() override {
    if (fd_.close() != 0) throw_errno("cannot close", named_);
  }

  int fd() const { return fd_.get(); }

 private:
  // Reads errno, so it must directly follow the failed sync_file_range. The listed codes mean that
  // the call is not supported here; others, such as EIO, are real write errors and throw.
  void cannot_push() {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ESPIPE)
      throw_errno("cannot write", named_);
    can_push_ = false;  // the final fsync still makes the file durable
  }

  Fd fd_;
  std::filesystem::path named_;
  // Bytes go from file to file inside the kernel until it refuses.
  bool in_kernel_ = true;
  // The file system takes sync_file_range.
  std::atomic<bool> can_push_ = true;
};

class PosixFileSystem final : public HostFileSystem {
 public:
  std::unique_ptr<File> open_source(const std::filesystem::path& path) override {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw_errno("cannot open", path);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<PosixFile>(std::move(fd), path);
  }

  std::unique_ptr<File> open_entry(const std::filesystem::path& path,
                                   const std::filesystem::path& named) override {
    // Success does not prove a plain file, since a pipe can open this way too: status().regular
    // tells. O_NOFOLLOW guards only the last part of the path.
    Fd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw_errno("cannot open", named);
    // Reads back as a source does: in sequence, ahead of the reads.
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<PosixFile>(std::move(fd), named);
  }

  std::unique_ptr<File> create_new(const std::filesystem::path& path,
                                   const std::filesystem::path& named) override {
    // O_EXCL makes the check and the creation one step, so two creators cannot both succeed. The
    // umask narrows the mode: 022 leaves 0644.
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) throw_errno("cannot create", named);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<PosixFile>(std::move(fd), named);
  }

  std::optional<FileStatus> status(const std::filesystem::path& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status_of(status);
  }

  void remove(const std::filesystem::path& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_errno("cannot remove", path);
  }

  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Both paths must lie on one file system, or the call fails and throws.
    if (::rename(from.c_str(), to.c_str()) != 0) throw_errno("cannot replace", to);
  }

  void flush_folder(const std::filesystem::path& folder) override {
    // The parent path of a bare file name is empty and means the current folder.
    const std::filesystem::path at = folder.empty() ? "." : folder;
    Fd fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for it (no right to read it) cannot be
    // flushed by us, and some file systems take no folder flushes.
    if (fd.get() < 0) return;
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
      throw_errno("cannot flush", at);
  }
};

}  // namespace

FileSystem& system_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

bool is_out_of_room(const std::error_code& error) {
  // std::errc has no name for an exceeded quota, so EDQUOT is compared as a generic condition.
  return error == std::errc::no_space_on_device || error == std::errc::file_too_large ||
         error == std::error_condition(EDQUOT, std::generic_category());
}

}  // namespace trovella::platform
