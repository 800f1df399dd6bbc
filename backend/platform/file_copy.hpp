// The two ends of a file copy. Failures throw std::filesystem::filesystem_error
// naming the file concerned. Each object belongs to one thread at a time.
#ifndef TROVELLA_PLATFORM_FILE_COPY_HPP
#define TROVELLA_PLATFORM_FILE_COPY_HPP

#include <cstdint>
#include <filesystem>
#include <memory>

namespace trovella::platform {

// What tells one state of a file's content from another without reading it.
struct FileIdentity {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// A file read from its start to its end, by a PartFileWriter.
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

 private:
  friend class PartFileWriter;
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// A new file for `dest`, written beside it as `dest` + ".part" and pushed to
// the device while it grows. Whatever stood at the ".part" name is removed
// first (the entry itself: a link is never followed) and the file is created
// anew, exclusively. `commit()` flushes it and renames it to `dest`, which
// replaces whatever entry stood there (a link included) without writing
// through it; without a commit the ".part" file is removed and whatever stood
// at `dest` stays as it was, so `dest` never holds a partial file. Failures
// name `dest`, the file the caller asked for.
class PartFileWriter {
 public:
  explicit PartFileWriter(const std::filesystem::path& dest);
  PartFileWriter(const PartFileWriter&) = delete;
  PartFileWriter& operator=(const PartFileWriter&) = delete;
  ~PartFileWriter();

  // Appends the next `limit` bytes of `source`, fewer at its end or when a
  // read gives fewer (as a pipe does), and returns how many; 0 once the
  // source is at its end. Before it returns, the data appended by the
  // previous call has reached the device and this call's data is on its way
  // there.
  std::int64_t append_from(FileReader& source, std::int64_t limit);
  // Flushes the file to the device and puts it in place under `dest`.
  void commit();

  static std::filesystem::path part_path(const std::filesystem::path& dest);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace trovella::platform

#endif
