#include "platform/folder_listing.hpp"

#include "platform/utf8_paths.hpp"
#include "platform/windows_handle.hpp"

#include <memory>
#include <optional>
#include <unordered_map>

namespace trovella::platform {

struct FolderListing::Handle {
  std::filesystem::path path;
  bool listed = false;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  // The listing's own figure; nothing for a link, whose size is that of what
  // it leads to.
  std::unordered_map<std::string, std::optional<std::int64_t>> sizes;

  void read() {
    if (path.empty()) return;  // names no folder, as on other systems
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
        if (!link) folders.push_back(std::move(text));
        continue;
      }
      std::optional<std::int64_t> size;
      if (!link)
        size = (static_cast<std::int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      sizes.emplace(text, size);
      files.push_back(std::move(text));
    } while (::FindNextFileW(find, &entry));
    listed = ::GetLastError() == ERROR_NO_MORE_FILES;
    if (!listed) {
      files.clear();
      folders.clear();
      sizes.clear();
    }
  }
};

FolderListing::FolderListing(const std::filesystem::path& path) : handle_(new Handle{path}) {
  handle_->read();
}

FolderListing::~FolderListing() = default;

bool FolderListing::listed() const { return handle_->listed; }

const std::vector<std::string>& FolderListing::files() const { return handle_->files; }

std::vector<std::string>& FolderListing::folders() { return handle_->folders; }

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
