#include "platform/file_system.hpp"

#include "platform/host_file_system.hpp"
#include "platform/windows_handle.hpp"

#include <algorithm>
#include <cstring>

namespace trovella::platform {

using windows::throw_last_error;

namespace {

// Between 1601-01-01, where file times count from, and 1970-01-01.
constexpr std::int64_t kFileTimeAtUnixEpoch = 116'444'736'000'000'000;
// Reads that bypass the system's cache go in whole sectors into memory
// aligned to them: pages, of this many bytes at most at a time.
constexpr std::size_t kUnbufferedPiece = 1024 * 1024;
constexpr std::int64_t kSector = 4096;

std::int64_t nanoseconds(std::int64_t file_time) { return (file_time - kFileTimeAtUnixEpoch) * 100; }

std::int64_t joined(DWORD high, DWORD low) { return (static_cast<std::int64_t>(high) << 32) | low; }

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Reads up to `length` bytes at `offset` into `bytes`, fewer only at the end
// of the file. The handle's own position moves with it.
std::size_t read_into(HANDLE file, std::int64_t offset, char* bytes, std::size_t length,
                      const std::filesystem::path& named) {
  std::size_t filled = 0;
  while (filled < length) {
    OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(filled));
    DWORD n = 0;
    auto wanted = static_cast<DWORD>(std::min<std::size_t>(length - filled, 1u << 30));
    if (!::ReadFile(file, bytes + filled, wanted, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      throw_last_error("cannot read", named);
    }
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

struct VirtualFreeing {
  void operator()(char* memory) const { ::VirtualFree(memory, 0, MEM_RELEASE); }
};

class WindowsFile final : public File {
 public:
  WindowsFile(windows::Handle handle, std::filesystem::path path, std::filesystem::path named)
      : handle_(std::move(handle)), path_(std::move(path)), named_(std::move(named)) {}

  FileStatus status() const override {
    if (::GetFileType(handle_.get()) != FILE_TYPE_DISK) return {.own = true};
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(handle_.get(), &info) ||
        !::GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic))
      throw_last_error("cannot examine", named_);
    return {.regular = !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)),
            .own = true,
            .links = info.nNumberOfLinks,
            .size = joined(info.nFileSizeHigh, info.nFileSizeLow),
            .modified_ns = nanoseconds(basic.LastWriteTime.QuadPart),
            .changed_ns = nanoseconds(basic.ChangeTime.QuadPart),
            .device = info.dwVolumeSerialNumber,
            .file_id = static_cast<std::uint64_t>(joined(info.nFileIndexHigh, info.nFileIndexLow))};
  }

  std::size_t read_at(std::int64_t offset, std::span<char> into) override {
    return read_into(handle_.get(), offset, into.data(), into.size(), named_);
  }

  std::size_t read_next(std::span<char> into) override {
    DWORD n = 0;
    auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    // A pipe whose writer has gone is at its end.
    if (!::ReadFile(handle_.get(), into.data(), wanted, &n, nullptr) && ::GetLastError() != ERROR_BROKEN_PIPE)
      throw_last_error("cannot read", named_);
    return n;
  }

  void seek(std::int64_t offset) override {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    if (!::SetFilePointerEx(handle_.get(), to, nullptr, FILE_BEGIN)) throw_last_error("cannot read", named_);
  }

  void write_at(std::int64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      OVERLAPPED where = at_offset(offset);
      DWORD written = 0;
      auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      dirty_ = true;
      if (!::WriteFile(handle_.get(), bytes.data(), piece, &written, &where))
        throw_last_error("cannot write", named_);
      offset += written;
      bytes.remove_prefix(written);
    }
  }

  // Windows moves no range of bytes from file to file by itself.
  std::optional<std::size_t> copy_from(File&, std::int64_t, std::size_t) override { return std::nullopt; }

  void resize(std::int64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    dirty_ = true;
    if (!::SetFileInformationByHandle(handle_.get(), FileEndOfFileInfo, &end, sizeof end))
      throw_last_error("cannot write", named_);
  }

  // Windows has no way to write one range of a file back and wait for an
  // earlier one: settling flushes the whole file.
  void push(std::int64_t, std::int64_t) override {}

  std::int64_t settle(std::int64_t, std::int64_t) override {
    flush();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_.get(), &size)) throw_last_error("cannot examine", named_);
    return size.QuadPart;
  }

  // Each flush is a flush of the device's cache: none is made for a file
  // unchanged since the last one (settled, then flushed).
  void flush() override {
    if (!dirty_) return;
    if (!::FlushFileBuffers(handle_.get())) throw_last_error("cannot flush", named_);
    dirty_ = false;
  }

  // Reads from the device bypass the cache already.
  void refetch(std::int64_t, std::int64_t) override {}

  std::size_t read_from_device(std::int64_t offset, std::span<char> into) override {
    if (!unbuffered_.valid() && !open_unbuffered()) return read_at(offset, into);
    std::size_t filled = 0;
    while (filled < into.size()) {
      const std::int64_t at = offset + static_cast<std::int64_t>(filled);
      const std::int64_t aligned = at / kSector * kSector;
      const auto skip = static_cast<std::size_t>(at - aligned);
      const std::size_t wanted = std::min(kUnbufferedPiece - skip, into.size() - filled);
      OVERLAPPED where = at_offset(aligned);
      DWORD n = 0;
      // A read of whole sectors may end short at the end of the file.
      const auto asked = static_cast<DWORD>((skip + wanted + kSector - 1) / kSector * kSector);
      if (!::ReadFile(unbuffered_.get(), pages_.get(), asked, &n, &where) && ::GetLastError() != ERROR_HANDLE_EOF)
        throw_last_error("cannot read", named_);
      if (n <= skip) break;
      const std::size_t got = std::min<std::size_t>(n - skip, wanted);
      std::memcpy(into.data() + filled, pages_.get() + skip, got);
      filled += got;
      if (got < wanted) break;
    }
    return filled;
  }

  // Windows keeps no record with the file that FAT drives carry too.
  std::optional<std::string> read_record() override { return std::nullopt; }
  bool write_record(std::string_view) override { return false; }
  void remove_record() override {}

  void close() override {
    unbuffered_.close();
    if (!handle_.close()) throw_last_error("cannot close", named_);
  }

 private:
  // Deletion is shared so that the file can still be renamed into place.
  bool open_unbuffered() {
    unbuffered_ = windows::Handle(::CreateFileW(
        path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    if (!unbuffered_.valid()) return false;
    pages_.reset(static_cast<char*>(
        ::VirtualAlloc(nullptr, kUnbufferedPiece + kSector, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
    if (!pages_) throw_last_error("cannot read", named_);
    return true;
  }

  windows::Handle handle_;
  std::filesystem::path path_;
  std::filesystem::path named_;
  windows::Handle unbuffered_;
  std::unique_ptr<char, VirtualFreeing> pages_;
  bool dirty_ = true;  // written since its last flush, as far as it knows
};

// Opens what stands at `path` itself, a link included, never what a link
// leads to. Others may read, write and delete it meanwhile, as on other
// systems.
HANDLE open_entry_handle(const std::filesystem::path& path, DWORD creation) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

class WindowsFileSystem final : public HostFileSystem {
 public:
  std::unique_ptr<File> open_source(const std::filesystem::path& path) override {
    windows::Handle file(windows::open_for_reading(path, FILE_FLAG_SEQUENTIAL_SCAN));
    if (!file.valid()) throw_last_error("cannot open", path);
    return std::make_unique<WindowsFile>(std::move(file), path, path);
  }

  std::unique_ptr<File> open_entry(const std::filesystem::path& path,
                                   const std::filesystem::path& named) override {
    windows::Handle file(open_entry_handle(path, OPEN_EXISTING));
    if (!file.valid()) throw_last_error("cannot open", named);
    return std::make_unique<WindowsFile>(std::move(file), path, named);
  }

  std::unique_ptr<File> create_new(const std::filesystem::path& path,
                                   const std::filesystem::path& named) override {
    windows::Handle file(open_entry_handle(path, CREATE_NEW));
    if (!file.valid()) throw_last_error("cannot create", named);
    return std::make_unique<WindowsFile>(std::move(file), path, named);
  }

  std::optional<FileStatus> status(const std::filesystem::path& path) override {
    // Through a handle, so that a link gives what it leads to.
    windows::Handle file(windows::open_for_reading(path, FILE_FLAG_BACKUP_SEMANTICS));
    if (file.valid()) {
      try {
        FileStatus status = WindowsFile(std::move(file), path, path).status();
        return status;
      } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
      }
    }
    // A file opened by another program without sharing still has its size
    // and times in its folder's entry.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetLastError() != ERROR_SHARING_VIOLATION ||
        !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
      return std::nullopt;
    const std::int64_t modified = nanoseconds(joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime));
    return FileStatus{.regular = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY),
                      .own = true,
                      .links = 1,
                      .size = joined(data.nFileSizeHigh, data.nFileSizeLow),
                      .modified_ns = modified,
                      .changed_ns = modified};
  }

  void remove(const std::filesystem::path& path) override {
    if (::DeleteFileW(path.c_str())) return;
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    // A link to a folder is a folder's entry.
    if (!::RemoveDirectoryW(path.c_str())) {
      ::SetLastError(error);
      throw_last_error("cannot remove", path);
    }
  }

  // Written through: the move is on the device when it returns, which is
  // what a folder flush gives elsewhere.
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      throw_last_error("cannot replace", to);
  }

  void flush_folder(const std::filesystem::path&) override {}
};

}  // namespace

FileSystem& system_file_system() {
  static WindowsFileSystem file_system;
  return file_system;
}

bool is_out_of_room(const std::error_code& error) {
  if (error.category() == system_error_category())
    return error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL ||
           error.value() == ERROR_FILE_TOO_LARGE;
  return error == std::errc::no_space_on_device || error == std::errc::file_too_large;
}

}  // namespace trovella::platform
