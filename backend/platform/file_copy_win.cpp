#include "platform/file_copy.hpp"

#include "platform/windows_handle.hpp"

#include <algorithm>
#include <memory>

namespace trovella::platform {

using windows::throw_last_error;

namespace {

// Most bytes moved per read and write: the system's read-ahead runs ahead of
// small reads, where one large read waits for all of its bytes.
constexpr std::size_t kPieceSize = 1024 * 1024;

// Between 1601-01-01, where file times count from, and 1970-01-01.
constexpr std::int64_t kFileTimeAtUnixEpoch = 116'444'736'000'000'000;

FileIdentity identity_of(HANDLE file, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) throw_last_error("cannot examine", path);
  auto modified = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                  info.ftLastWriteTime.dwLowDateTime;
  return {.size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          .modified_ns = (modified - kFileTimeAtUnixEpoch) * 100};
}

// Creates the ".part" file anew. Whatever entry stands at its name is removed
// first (a link itself, not what it leads to), and the new file is created
// only where nothing stands, without following a reparse point, so a link
// planted there (again) makes the creation fail rather than write through it.
windows::Handle create_part_file(const std::filesystem::path& part, const std::filesystem::path& dest) {
  for (int attempt = 0;; ++attempt) {
    if (!::DeleteFileW(part.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
        !::RemoveDirectoryW(part.c_str()))
      throw_last_error("cannot create", dest);
    windows::Handle file(::CreateFileW(part.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    if (file.valid()) return file;
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 2) throw_last_error("cannot create", dest);
  }
}

}  // namespace

struct FileReader::Handle {
  std::filesystem::path path;
  windows::Handle file;
  bool regular = false;
  FileIdentity identity;
};

FileReader::FileReader(const std::filesystem::path& path)
    : handle_(new Handle{path, windows::Handle(windows::open_for_reading(path, FILE_FLAG_SEQUENTIAL_SCAN))}) {
  if (!handle_->file.valid()) throw_last_error("cannot open", path);
  handle_->regular = ::GetFileType(handle_->file.get()) == FILE_TYPE_DISK;
  if (handle_->regular) handle_->identity = identity_of(handle_->file.get(), path);
}

FileReader::~FileReader() = default;

bool FileReader::is_regular() const { return handle_->regular; }

const FileIdentity& FileReader::identity() const { return handle_->identity; }

FileIdentity FileReader::current_identity() const {
  return identity_of(handle_->file.get(), handle_->path);
}

struct PartFileWriter::Handle {
  std::filesystem::path dest;
  std::filesystem::path part;
  windows::Handle file;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
  bool committed = false;
};

PartFileWriter::PartFileWriter(const std::filesystem::path& dest) {
  std::filesystem::path part = part_path(dest);
  windows::Handle file = create_part_file(part, dest);
  handle_.reset(new Handle{dest, std::move(part), std::move(file)});
}

PartFileWriter::~PartFileWriter() {
  if (handle_->committed) return;
  handle_->file.close();
  ::DeleteFileW(handle_->part.c_str());
}

std::int64_t PartFileWriter::append_from(FileReader& source, std::int64_t limit) {
  Handle& h = *handle_;
  std::int64_t appended = 0;
  while (appended < limit) {
    auto wanted = static_cast<DWORD>(std::min<std::int64_t>(limit - appended, kPieceSize));
    DWORD n = 0;
    if (!::ReadFile(source.handle_->file.get(), h.buffer.get(), wanted, &n, nullptr))
      throw_last_error("cannot read", source.handle_->path);
    if (n == 0) break;
    windows::write_all(h.file.get(), {h.buffer.get(), n}, h.dest);
    appended += n;
    // A short read ends the chunk: a pipe gives what has come so far, and
    // that is reported before the copy waits for more.
    if (n < wanted) break;
  }
  // Windows has no way to push a range of a file to the device and wait for
  // an earlier one; flushing each chunk keeps progress at the device's pace
  // and the final flush short.
  if (appended > 0 && !::FlushFileBuffers(h.file.get())) throw_last_error("cannot write", h.dest);
  return appended;
}

void PartFileWriter::commit() {
  Handle& h = *handle_;
  if (!::FlushFileBuffers(h.file.get())) throw_last_error("cannot flush", h.dest);
  if (!h.file.close()) throw_last_error("cannot close", h.dest);
  if (!::MoveFileExW(h.part.c_str(), h.dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw_last_error("cannot replace", h.dest);
  h.committed = true;
}

}  // namespace trovella::platform
