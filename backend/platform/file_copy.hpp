// The two ends of a file copy. Failures throw std::filesystem::filesystem_error
// naming the file concerned. Each object belongs to one thread at a time.
#ifndef TROVELLA_PLATFORM_FILE_COPY_HPP
#define TROVELLA_PLATFORM_FILE_COPY_HPP

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace trovella::platform {

// A file read from its start to its end.
class FileReader {
 public:
  explicit FileReader(const std::filesystem::path& path);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Reads what one call to the system gives, at most `buffer.size()` bytes;
  // 0 at the end of the file.
  std::size_t read(std::span<char> buffer);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// A new file for `dest`, written beside it as `dest` + ".part" and pushed to
// the device while it grows. `commit()` flushes it and renames it to `dest`;
// without a commit the ".part" file is removed and whatever stood at `dest`
// stays as it was, so `dest` never holds a partial file.
class PartFileWriter {
 public:
  explicit PartFileWriter(const std::filesystem::path& dest);
  PartFileWriter(const PartFileWriter&) = delete;
  PartFileWriter& operator=(const PartFileWriter&) = delete;
  ~PartFileWriter();

  // Appends all of `data`. Before it returns, the data written by the previous
  // call has reached the device and this call's data is on its way there.
  void write(std::span<const char> data);
  // Flushes the file to the device and puts it in place under `dest`.
  void commit();

  static std::filesystem::path part_path(const std::filesystem::path& dest);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace trovella::platform

#endif
