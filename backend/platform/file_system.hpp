// The file-system primitives that the copy engine is built on: one real
// implementation per system (file_system_posix.cpp, file_system_win.cpp), and
// an in-memory one for tests (testing/memory_file_system.hpp). What a copy
// does with them (partial files, their records, resume, verify) is written
// once above this seam, in services/.
//
// Failures throw std::filesystem::filesystem_error naming the path given to
// the call that opened the file (or the `named` path given with it). A
// FileSystem may be used from any thread; a File from two at once, one
// writing while the other reads back what is already on the device.
#ifndef TROVELLA_PLATFORM_FILE_SYSTEM_HPP
#define TROVELLA_PLATFORM_FILE_SYSTEM_HPP

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace trovella::platform {

// What tells one state of a file from another without reading its bytes.
struct FileStatus {
  bool regular = false;  // a plain file: not a folder, a pipe or a device
  bool own = false;      // this user's (Windows keeps no owner on FAT drives: always)
  std::int64_t links = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since the epoch
  // When its bytes or its metadata last changed (ctime; on Windows the change
  // time): a file rewritten with its modification time put back differs here.
  std::int64_t changed_ns = 0;
  std::uint64_t device = 0;   // the volume: st_dev, or the volume serial number
  std::uint64_t file_id = 0;  // the file on that volume: st_ino, or the file index
};

class File {
 public:
  virtual ~File() = default;

  virtual FileStatus status() const = 0;

  // Up to `into.size()` bytes at `offset`; fewer only at the end.
  virtual std::size_t read_at(std::int64_t offset, std::span<char> into) = 0;
  // The next bytes from the file's position, which moves on: one read, so a
  // pipe gives what has come so far; 0 at the end.
  virtual std::size_t read_next(std::span<char> into) = 0;
  // Sets the position that read_next() goes on from.
  virtual void seek(std::int64_t offset) = 0;

  virtual void write_at(std::int64_t offset, std::string_view bytes) = 0;
  // Moves up to `length` bytes from `source`'s position (which moves on) to
  // `offset` inside the system, without passing them through this process;
  // nothing when the system cannot between these two files, and the caller
  // then reads and writes them itself.
  virtual std::optional<std::size_t> copy_from(File& source, std::int64_t offset, std::size_t length) = 0;
  virtual void resize(std::int64_t size) = 0;

  // Starts writing the bytes of [begin, end) to the device, without waiting.
  virtual void push(std::int64_t begin, std::int64_t end) = 0;
  // Returns once the bytes of [begin, end) are written to the device, and
  // gives the offset below which all of them are (`begin` where the system
  // cannot tell, or more than `end` when it wrote everything). Written is
  // not durable: the file's size, and the device's own cache, wait for
  // flush().
  virtual std::int64_t settle(std::int64_t begin, std::int64_t end) = 0;
  // Makes the bytes and the size of the file durable.
  virtual void flush() = 0;

  // Drops what the system keeps in memory of [begin, end), already written
  // to the device, and asks the device for it again; read_from_device()
  // then gives it as the device holds it.
  virtual void refetch(std::int64_t begin, std::int64_t end) = 0;
  virtual std::size_t read_from_device(std::int64_t offset, std::span<char> into) = 0;

  // The small record kept with the file itself (an extended attribute),
  // nothing when it has none; writing gives false on file systems that keep
  // none (FAT32, exFAT, Windows), where it must live elsewhere.
  virtual std::optional<std::string> read_record() = 0;
  virtual bool write_record(std::string_view text) = 0;
  virtual void remove_record() = 0;

  // Closes it now, so that a failing close is seen.
  virtual void close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // For reading from its start, links followed.
  virtual std::unique_ptr<File> open_source(const std::filesystem::path& path) = 0;
  // What stands at `path` itself, for reading and writing, when it is a file
  // that can be opened so: a link is never followed, nor a pipe waited for.
  virtual std::unique_ptr<File> open_entry(const std::filesystem::path& path,
                                           const std::filesystem::path& named) = 0;
  // A new, empty file for reading and writing, created only where nothing
  // stands (a link included).
  virtual std::unique_ptr<File> create_new(const std::filesystem::path& path,
                                           const std::filesystem::path& named) = 0;

  // What is at `path`, links followed; nothing when it cannot be examined.
  virtual std::optional<FileStatus> status(const std::filesystem::path& path) = 0;
  // Removes the entry at `path` (a link itself, not what it leads to);
  // nothing there is fine.
  virtual void remove(const std::filesystem::path& path) = 0;
  // Renames `from` to `to`, replacing whatever entry stands there without
  // writing through it.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Makes the entries of `folder` durable: the renames into it above all.
  // A file system that refuses folder flushes outright is left as it is (on
  // Windows, rename() writes through); an I/O failure throws.
  virtual void flush_folder(const std::filesystem::path& folder) = 0;
  // Creates `folder` and its missing parents; one that exists is fine.
  virtual void create_folders(const std::filesystem::path& folder) = 0;
  // The names of what `folder` holds but folders (links followed); nothing
  // when it cannot be listed.
  virtual std::vector<std::string> file_names(const std::filesystem::path& folder) = 0;
};

// The system's own file system.
FileSystem& system_file_system();

// Whether `error` says that a file will not fit where it is written: the
// drive is full (or the user's quota), or the file is larger than its file
// system allows.
bool is_out_of_room(const std::error_code& error);

}  // namespace trovella::platform

#endif
