// The two ends of a file copy, and what a partial copy keeps so that a later
// copy can go on from where it stopped. Failures throw
// std::filesystem::filesystem_error naming the file concerned (for the
// destination, the file the caller asked for, never its ".part"). Each object
// belongs to one thread at a time.
#ifndef TROVELLA_PLATFORM_FILE_COPY_HPP
#define TROVELLA_PLATFORM_FILE_COPY_HPP

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::platform {

// What tells one state of a file's content from another without reading it.
struct FileIdentity {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what is at `path` (links followed).
FileIdentity file_identity(const std::filesystem::path& path);

// Called with each piece of a file's bytes as they pass.
using BytesSeen = std::function<void(std::string_view)>;

// A file read from its start (or from where a partial copy stopped) to its
// end, by a PartFileWriter.
class FileReader {
 public:
  explicit FileReader(const std::filesystem::path& path);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Whether it is a plain file; a pipe, say, has no size to hold it to.
  bool is_regular() const;
  // The file as it was when it was opened.
  const FileIdentity& identity() const;
  // The file as it is now.
  FileIdentity current_identity() const;

  // Up to `length` bytes at `offset` (fewer at the end).
  std::string read_at(std::int64_t offset, std::int64_t length) const;
  // Makes the next copy begin at `offset`, handing every byte before it to
  // `seen` first when one is given.
  void start_at(std::int64_t offset, const BytesSeen& seen = {});

 private:
  friend class PartFileWriter;
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// The copy of a source under way beside its destination `dest`, as `dest` +
// ".part", pushed to the device while it grows, with the source's identity
// recorded along with it: in an extended attribute or, on file systems that
// have none (FAT32, exFAT), in a small file `dest` + ".part.source".
//
// Opening takes over what an earlier copy of the same source left at the
// ".part" name when it is a plain file of this user with no other name,
// reached without following a link, recorded with the same identity and no
// longer than the source: the copy then goes on at its end (`size()`).
// Anything else there is removed (the entry itself: a link is never
// followed) and the file is created anew, exclusively.
//
// `put_in_place()` renames it to `dest`, which replaces whatever entry stood
// there (a link included) without writing through it. Otherwise the file
// stays for a later copy to go on from (a stopped or failed copy, a killed
// process), unless it was discarded or has no source identity recorded, in
// which case it is removed when the writer goes. So `dest` never holds a
// partial file.
class PartFileWriter {
 public:
  // Without a `source` identity (a pipe) nothing is recorded and the file
  // is always new.
  PartFileWriter(const std::filesystem::path& dest, const std::optional<FileIdentity>& source);
  PartFileWriter(const PartFileWriter&) = delete;
  PartFileWriter& operator=(const PartFileWriter&) = delete;
  ~PartFileWriter();

  // Bytes in the file.
  std::int64_t size() const;
  // Up to `length` bytes at `offset`.
  std::string read_at(std::int64_t offset, std::int64_t length) const;
  // Empties the file: it is removed and created anew.
  void start_over();

  // Appends the next `limit` bytes of `source`, fewer at its end or when a
  // read gives fewer (as a pipe does), and returns how many; 0 once the
  // source is at its end. With `seen`, the bytes pass through it on their
  // way. Only a bounded amount of what was appended is not yet on the device
  // when it returns.
  std::int64_t append_from(FileReader& source, std::int64_t limit, const BytesSeen& seen = {});
  // Flushes the file to the device. It may wait a moment for other files
  // being written into the same folder, to flush together with them.
  void flush();
  // Hands the file's bytes to `seen` as the device holds them, not as the
  // page cache does: over all calls each byte once, in order. Called while
  // the file is written, it hands over some of what is already known to be
  // on the device, if anything (so that reading back overlaps writing);
  // after `flush()`, all the rest.
  void read_back(const BytesSeen& seen);
  // Puts the flushed file in place under `dest`, durably.
  void put_in_place();
  // Removes the file when the writer goes, even with a source recorded.
  void discard();

  static std::filesystem::path part_path(const std::filesystem::path& dest) {
    std::filesystem::path part = dest;
    part += ".part";
    return part;
  }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// The size of the partial copy that an earlier copy of `source` left for
// `dest`, as a PartFileWriter would take it over (its content unread);
// nothing when there is none.
std::optional<std::int64_t> partial_copy_size(const std::filesystem::path& dest,
                                              const FileIdentity& source);

}  // namespace trovella::platform

#endif
