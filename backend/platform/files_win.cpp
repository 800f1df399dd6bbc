#include "platform/files.hpp"

#include "platform/windows_handle.hpp"

#include <atomic>

namespace trovella::platform {

using windows::Handle;
using windows::throw_last_error;

const std::string_view kLineEnd = "\r\n";

namespace {

// Names of programs moved aside, "<name>.<pid>-<n>.old".
constexpr std::wstring_view kAsideSuffix = L".old";

std::filesystem::path unique_sibling(const std::filesystem::path& path, std::wstring_view suffix) {
  // A name no other writer uses at the same time: this process and a counter.
  static std::atomic<unsigned> counter = 0;
  std::filesystem::path sibling = path;
  sibling += L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  sibling += suffix;
  return sibling;
}

// Programs moved aside by earlier writes, which could not be deleted then
// because they were running. Those that still run stay.
void delete_programs_moved_aside(const std::filesystem::path& path) {
  std::wstring pattern = path.native() + L".*" + std::wstring(kAsideSuffix);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    ::DeleteFileW((path.parent_path() / found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Puts `temp` in the place of `path`. A running program cannot be replaced
// or deleted, but it can be renamed: it is moved aside and runs on. A scanner
// of an antivirus may hold the new file for a moment: refused moves are tried
// again for about two seconds.
void replace(const std::filesystem::path& temp, const std::filesystem::path& path, AtomicWrite how) {
  DWORD move = MOVEFILE_REPLACE_EXISTING | (how.durable ? MOVEFILE_WRITE_THROUGH : 0);
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(temp.c_str(), path.c_str(), move)) return;
    DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 20)
      throw_last_error("cannot replace", path);
    if (how.executable) {
      std::filesystem::path aside = unique_sibling(path, kAsideSuffix);
      if (::MoveFileExW(path.c_str(), aside.c_str(), 0)) {
        ::DeleteFileW(aside.c_str());
        continue;
      }
    }
    ::Sleep(100);
  }
}

}  // namespace

// Windows has no executable bit: a program is any file whose name ends in
// .exe, and a new file is its owner's alone through its folder's rights.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           AtomicWrite how) {
  if (how.executable) delete_programs_moved_aside(path);
  std::filesystem::path temp = unique_sibling(path, L".tmp");
  Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw_last_error("cannot create", temp);
  try {
    windows::write_all(file.get(), content, temp);
    if (how.durable && !::FlushFileBuffers(file.get())) throw_last_error("cannot flush", temp);
    if (!file.close()) throw_last_error("cannot close", temp);
    replace(temp, path, how);
  } catch (...) {
    file.close();
    ::DeleteFileW(temp.c_str());
    throw;
  }
}

std::int64_t file_size(const std::filesystem::path& path) {
  // Through the handle, so that a link gives the size of what it leads to.
  Handle file(windows::open_for_reading(path, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.valid()) {
    // A file opened by another program without sharing still has its size
    // in its folder's entry.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetLastError() == ERROR_SHARING_VIOLATION &&
        ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
      return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    throw_last_error("cannot read the size of", path);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) throw_last_error("cannot read the size of", path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
}

std::string read_file(const std::filesystem::path& path) {
  Handle file(windows::open_for_reading(path));
  if (!file.valid()) throw_last_error("cannot open", path);
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) throw_last_error("cannot read", path);
    if (n == 0) return content;
    content.append(buffer, n);
  }
}

}  // namespace trovella::platform
