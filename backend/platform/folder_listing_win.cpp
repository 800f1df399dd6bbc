#include "platform/folder_listing.hpp"

#include "platform/utf8_paths.hpp"
#include "platform/windows_handle.hpp"

#include <memory>
#include <optional>
#include <unordered_map>

namespace trovella::platform {

struct FolderListing::Handle {
  std::filesystem::path path;
  // The folder held open while it is listed and its subfolders are, so that
  // it cannot be renamed or replaced meanwhile.
  windows::Handle folder;
  // The listing's own figure; nothing for a link, whose size is that of what
  // it leads to.
  std::unordered_map<std::string, std::optional<std::int64_t>> sizes;

  // Opens the folder, following a link to it unless `link_followed` is
  // false; then lists it.
  void list(FolderListing& listing, bool link_followed) {
    if (path.empty()) return;  // names no folder, as on other systems
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (link_followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    folder = windows::Handle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return;
    read(listing);
  }

  void read(FolderListing& listing) {
    std::wstring pattern = path.native();
    if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    std::unique_ptr<void, decltype(&::FindClose)> closer(find, &::FindClose);
    do {
      std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      // A reparse point is a link (symbolic link or junction): one to a
      // folder is not entered, one to a file counts as that file.
      bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      std::string text = utf8_from_path(std::filesystem::path(name));
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!link) listing.folders_.push_back(std::move(text));
        continue;
      }
      std::optional<std::int64_t> size;
      if (!link)
        size = (static_cast<std::int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      sizes.emplace(text, size);
      listing.files_.push_back(std::move(text));
    } while (::FindNextFileW(find, &entry));
    listing.listed_ = ::GetLastError() == ERROR_NO_MORE_FILES;
    if (!listing.listed_) {
      listing.files_.clear();
      listing.folders_.clear();
      sizes.clear();
    }
  }
};

FolderListing::FolderListing(const std::filesystem::path& path) : handle_(new Handle{path}) {
  handle_->list(*this, true);
}

// Windows opens a folder by its path only; the parent, held open, keeps that
// path leading where the parent's listing saw it.
FolderListing::FolderListing(const FolderListing& parent, const std::string& name)
    : handle_(new Handle{parent.handle_->path / path_from_utf8(name)}) {
  if (parent.handle_->folder.valid()) handle_->list(*this, false);
}

FolderListing::~FolderListing() = default;

std::int64_t FolderListing::file_size(const std::string& name) const {
  auto it = handle_->sizes.find(name);
  if (it != handle_->sizes.end() && it->second) return *it->second;
  std::filesystem::path file = handle_->path / path_from_utf8(name);
  windows::Handle opened(windows::open_for_reading(file));
  LARGE_INTEGER size{};
  if (!opened.valid() || !::GetFileSizeEx(opened.get(), &size))
    windows::throw_last_error("cannot read the size of", file);
  return size.QuadPart;
}

}  // namespace trovella::platform
