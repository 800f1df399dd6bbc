#include "platform/file_copy.hpp"

#include "platform/source_record.hpp"
#include "platform/windows_handle.hpp"

#include <algorithm>
#include <memory>

namespace trovella::platform {

using windows::throw_last_error;

namespace {

// Most bytes moved per read and write: the system's read-ahead runs ahead of
// small reads, where one large read waits for all of its bytes.
constexpr std::size_t kPieceSize = 1024 * 1024;
// Most bytes written but not yet flushed to the device: the copy moves at
// the device's pace, and the final flush stays short. Windows has no way to
// push one range of a file and wait for an earlier one, so the whole file is
// flushed each time this much has come.
constexpr std::int64_t kWriteBehind = 16 * 1024 * 1024;

// Between 1601-01-01, where file times count from, and 1970-01-01.
constexpr std::int64_t kFileTimeAtUnixEpoch = 116'444'736'000'000'000;

BY_HANDLE_FILE_INFORMATION information_of(HANDLE file, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) throw_last_error("cannot examine", path);
  return info;
}

FileIdentity identity_of(HANDLE file, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info = information_of(file, path);
  auto modified = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                  info.ftLastWriteTime.dwLowDateTime;
  return {.size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          .modified_ns = (modified - kFileTimeAtUnixEpoch) * 100};
}

std::int64_t size_of(HANDLE file, const std::filesystem::path& path) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) throw_last_error("cannot examine", path);
  return size.QuadPart;
}

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Reads up to `length` bytes at `offset` into `bytes`, fewer only at the end
// of the file; gives how many. The file's own position moves with it.
std::size_t read_into(HANDLE file, std::int64_t offset, char* bytes, std::size_t length,
                      const std::filesystem::path& path) {
  std::size_t filled = 0;
  while (filled < length) {
    OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(filled));
    DWORD n = 0;
    auto wanted = static_cast<DWORD>(std::min<std::size_t>(length - filled, kPieceSize));
    if (!::ReadFile(file, bytes + filled, wanted, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      throw_last_error("cannot read", path);
    }
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

std::string read_at_offset(HANDLE file, std::int64_t offset, std::int64_t length,
                           const std::filesystem::path& path) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  bytes.resize(read_into(file, offset, bytes.data(), bytes.size(), path));
  return bytes;
}

// Hands the bytes of [begin, end) to `seen`, piece by piece, through `buffer`
// (kPieceSize bytes).
void read_pieces(HANDLE file, std::int64_t begin, std::int64_t end, char* buffer, const BytesSeen& seen,
                 const std::filesystem::path& path) {
  for (std::int64_t offset = begin; offset < end;) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(kPieceSize, end - offset));
    std::size_t got = read_into(file, offset, buffer, wanted, path);
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    seen({buffer, got});
  }
}

void write_at(HANDLE file, std::int64_t offset, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    OVERLAPPED where = at_offset(offset);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &where))
      throw_last_error("cannot write", path);
    offset += written;
    bytes.remove_prefix(written);
  }
}

// A plain file with no other name, reached without following a link: what a
// partial copy may be. (Windows keeps no owner on FAT drives, and a user's
// folders are not shared with others for writing the way /tmp is, so the
// owner is not looked at.)
bool is_plain_file(const BY_HANDLE_FILE_INFORMATION& info) {
  return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         info.nNumberOfLinks == 1;
}

// Opens what stands at `path` itself, a link included, never what a link
// leads to. Others may read and write it meanwhile, as on other systems.
HANDLE open_entry(const std::filesystem::path& path, DWORD access, DWORD creation) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The record in the side file, read without following a link.
std::optional<FileIdentity> read_side_record(const std::filesystem::path& side) {
  windows::Handle file(open_entry(side, GENERIC_READ, OPEN_EXISTING));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info) || !is_plain_file(info))
    return std::nullopt;
  char text[128];
  DWORD n = 0;
  if (!::ReadFile(file.get(), text, sizeof text, &n, nullptr) || n == 0) return std::nullopt;
  return parse_source_record({text, n});
}

// Removes the entry at `path` (a link itself, not what it leads to).
void remove_entry(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
}

// Creates the ".part" file anew. Whatever entry stands at its name is removed
// first, and the new file is created only where nothing stands, without
// following a reparse point, so a link planted there (again) makes the
// creation fail rather than write through it.
windows::Handle create_part_file(const std::filesystem::path& part, const std::filesystem::path& dest) {
  for (int attempt = 0;; ++attempt) {
    if (!::DeleteFileW(part.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
        !::RemoveDirectoryW(part.c_str()))
      throw_last_error("cannot create", dest);
    windows::Handle file(open_entry(part, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
    if (file.valid()) return file;
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 2) throw_last_error("cannot create", dest);
  }
}

// The earlier partial copy at `part`, open for reading and writing, when it
// may be taken over as a copy of `source`.
std::optional<windows::Handle> open_earlier_part(const std::filesystem::path& part,
                                                 const FileIdentity& source) {
  windows::Handle file(open_entry(part, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info) || !is_plain_file(info) ||
      ((static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > source.size)
    return std::nullopt;
  if (read_side_record(source_record_path(part)) != source) return std::nullopt;
  return file;
}

struct VirtualFreeing {
  void operator()(char* memory) const { ::VirtualFree(memory, 0, MEM_RELEASE); }
};

}  // namespace

FileIdentity file_identity(const std::filesystem::path& path) {
  windows::Handle file(windows::open_for_reading(path));
  if (!file.valid()) throw_last_error("cannot examine", path);
  return identity_of(file.get(), path);
}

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

std::string FileReader::read_at(std::int64_t offset, std::int64_t length) const {
  return read_at_offset(handle_->file.get(), offset, length, handle_->path);
}

void FileReader::start_at(std::int64_t offset, const BytesSeen& seen) {
  if (seen) {
    auto buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    read_pieces(handle_->file.get(), 0, offset, buffer.get(), seen, handle_->path);
  }
  // A pipe starts where it is, and cannot seek; a file's reads above moved
  // its position, so it is always set.
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (handle_->regular && !::SetFilePointerEx(handle_->file.get(), to, nullptr, FILE_BEGIN))
    throw_last_error("cannot read", handle_->path);
}

struct PartFileWriter::Handle {
  std::filesystem::path dest;
  std::filesystem::path part;
  std::filesystem::path side;  // where the source's identity is recorded
  std::optional<FileIdentity> source;
  windows::Handle file;
  std::int64_t written = 0;
  // Everything before this offset is known to be on the device.
  std::int64_t settled = 0;
  bool flushed = false;      // flush() was called: all that was written is settled
  std::int64_t read_back_to = 0;  // what read_back() has handed over
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
  bool recorded = false;  // the source's identity is kept with the file
  bool discarded = false;
  bool placed = false;

  // Creates the file anew and records the source in the side file (Windows
  // keeps no extended attributes that FAT drives carry too). A record that
  // cannot be written leaves the file without one: it is then not taken over
  // later, only started over.
  void create() {
    remove_entry(side);
    file = create_part_file(part, dest);
    written = settled = read_back_to = 0;
    flushed = recorded = false;
    if (!source) return;
    std::string text = source_record_text(*source);
    windows::Handle record(open_entry(side, GENERIC_WRITE, CREATE_NEW));
    DWORD n = 0;
    recorded = record.valid() &&
               ::WriteFile(record.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) &&
               n == text.size() && record.close();
  }

  void flush() {
    if (!::FlushFileBuffers(file.get())) throw_last_error("cannot flush", dest);
    settled = written;
  }
};

PartFileWriter::PartFileWriter(const std::filesystem::path& dest,
                               const std::optional<FileIdentity>& source)
    : handle_(new Handle{.dest = dest, .part = part_path(dest), .source = source}) {
  Handle& h = *handle_;
  h.side = source_record_path(h.part);
  std::optional<windows::Handle> earlier = source ? open_earlier_part(h.part, *source) : std::nullopt;
  if (!earlier) {
    h.create();
    return;
  }
  h.file = std::move(*earlier);
  h.written = h.settled = size();
  h.recorded = true;
}

PartFileWriter::~PartFileWriter() {
  Handle& h = *handle_;
  if (h.placed || (h.recorded && !h.discarded)) return;
  h.file.close();
  remove_entry(h.part);
  remove_entry(h.side);
}

std::int64_t PartFileWriter::size() const { return size_of(handle_->file.get(), handle_->dest); }

std::string PartFileWriter::read_at(std::int64_t offset, std::int64_t length) const {
  return read_at_offset(handle_->file.get(), offset, length, handle_->dest);
}

void PartFileWriter::start_over() {
  Handle& h = *handle_;
  h.file.close();
  h.create();
}

std::int64_t PartFileWriter::append_from(FileReader& source, std::int64_t limit,
                                         const BytesSeen& seen) {
  Handle& h = *handle_;
  const std::int64_t start = h.written;
  while (h.written - start < limit) {
    auto wanted = static_cast<DWORD>(std::min<std::int64_t>(limit - (h.written - start), kPieceSize));
    DWORD n = 0;
    if (!::ReadFile(source.handle_->file.get(), h.buffer.get(), wanted, &n, nullptr) &&
        ::GetLastError() != ERROR_BROKEN_PIPE)  // a pipe whose writer has gone is at its end
      throw_last_error("cannot read", source.handle_->path);
    if (n == 0) break;
    std::string_view piece(h.buffer.get(), n);
    if (seen) seen(piece);
    // Written at its offset: reads of the file elsewhere move its position.
    write_at(h.file.get(), h.written, piece, h.dest);
    h.written += n;
    if (h.written - h.settled >= kWriteBehind) h.flush();
    // A short read ends the call: a pipe gives what has come so far, and
    // that is reported before the copy waits for more.
    if (n < wanted) break;
  }
  return h.written - start;
}

void PartFileWriter::flush() {
  handle_->flush();
  handle_->flushed = true;
}

void PartFileWriter::read_back(const BytesSeen& seen) {
  Handle& h = *handle_;
  // Only after flush(), all at once: FlushFileBuffers is the one way to know
  // what is on the device, and the write-behind flushes every kWriteBehind
  // leave too little of it to read back beside the writing.
  if (!h.flushed || h.read_back_to >= h.written) return;
  const std::int64_t end = h.written;
  const std::int64_t begin = h.read_back_to;
  h.read_back_to = end;
  // Unbuffered reads bypass the system's cache and come from the device.
  // They need whole sectors into memory aligned to them: pieces of kPieceSize
  // into pages of their own (a short read at the end is allowed). Deletion
  // is shared so that the file can still be put in place.
  windows::Handle unbuffered(::CreateFileW(
      h.part.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr));
  if (!unbuffered.valid()) {
    read_pieces(h.file.get(), begin, end, h.buffer.get(), seen, h.dest);
    return;
  }
  std::unique_ptr<char, VirtualFreeing> pages(static_cast<char*>(
      ::VirtualAlloc(nullptr, kPieceSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
  if (!pages) throw_last_error("cannot read", h.dest);
  for (std::int64_t offset = begin; offset < end;) {
    OVERLAPPED where = at_offset(offset);
    DWORD n = 0;
    if (!::ReadFile(unbuffered.get(), pages.get(), kPieceSize, &n, &where) &&
        ::GetLastError() != ERROR_HANDLE_EOF)
      throw_last_error("cannot read", h.dest);
    if (n == 0) break;
    n = static_cast<DWORD>(std::min<std::int64_t>(n, end - offset));
    offset += n;
    seen({pages.get(), n});
  }
}

void PartFileWriter::put_in_place() {
  Handle& h = *handle_;
  if (!h.file.close()) throw_last_error("cannot close", h.dest);
  if (!::MoveFileExW(h.part.c_str(), h.dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw_last_error("cannot replace", h.dest);
  h.placed = true;
  remove_entry(h.side);
}

void PartFileWriter::discard() { handle_->discarded = true; }

std::optional<std::int64_t> partial_copy_size(const std::filesystem::path& dest,
                                              const FileIdentity& source) {
  std::optional<windows::Handle> earlier = open_earlier_part(PartFileWriter::part_path(dest), source);
  if (!earlier) return std::nullopt;
  return size_of(earlier->get(), dest);
}

}  // namespace trovella::platform
