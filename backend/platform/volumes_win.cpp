/*
 * Works out which existing place stands for a path, asks Windows for the space there and turns a
 * failure into an exception. An existing folder is asked directly, an existing file through its
 * folder, and a missing path through the drive or share that volume_anchor reads from its text.
 * Error codes that mean nothing is there become one portable code; the others keep their system
 * number.
 */
#include "platform/volumes.hpp"

#include "platform/system_error_category.hpp"
#include "platform/volumes_win.hpp"
#include "platform/windows_handle.hpp"

#include <system_error>

namespace trovella::platform {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Failures that mean nothing is there: no such file, folder, drive or share.
bool means_not_found(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::wstring volume_anchor(std::wstring_view path) {
  // "D:\Films" and "D:/Films": "D:\"; "D:Films": "D:".
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == L':') {
    std::wstring anchor(path.substr(0, 2));
    if (path.size() >= 3 && is_separator(path[2])) anchor += L'\\';
    return anchor;
  }
  // "\\server\share\x": "\\server\share\".
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // In "\\server\share\Films" the search starts at 2, after the leading separators, and finds 8
    // and then 14, so the share is the 5 characters from 9. Without a separator after the share,
    // the rest of the path is taken.
    std::size_t server_end = path.find_first_of(L"\\/", 2);
    if (server_end == std::wstring_view::npos) return {};
    std::size_t share_end = path.find_first_of(L"\\/", server_end + 1);
    std::wstring anchor = L"\\\\";
    anchor += path.substr(2, server_end - 2);
    anchor += L'\\';
    anchor += path.substr(server_end + 1, share_end == std::wstring_view::npos
                                              ? std::wstring_view::npos
                                              : share_end - server_end - 1);
    return anchor + L'\\';
  }
  // "\Films": the current drive's root.
  if (!path.empty() && is_separator(path[0])) return L"\\";
  return {};
}

VolumeSpace volume_space(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (!std::filesystem::exists(path, ec)) {
    std::wstring anchor = volume_anchor(path.native());
    // A relative path has no anchor and stays as it is, so the query below fails for it when it
    // does not exist.
    if (!anchor.empty()) target = anchor;
  } else if (!std::filesystem::is_directory(path, ec)) {
    target = path.parent_path();
    // A bare file name has an empty parent and lies in the current folder.
    if (target.empty()) target = L".";
  }
  ULARGE_INTEGER available{}, total{}, free{};
  if (target.empty() || !::GetDiskFreeSpaceExW(target.c_str(), &available, &total, &free)) {
    // With an empty target the query was never made, so GetLastError() would hold an unrelated
    // earlier code.
    DWORD error = target.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError();
    if (means_not_found(error))
      throw std::filesystem::filesystem_error(
          "cannot query the volume of", target,
          std::make_error_code(std::errc::no_such_file_or_directory));
    throw std::filesystem::filesystem_error(
        "cannot query the volume of", target,
        std::error_code(static_cast<int>(error), platform::system_error_category()));
  }
  // All free bytes of the volume, whatever the user's quota.
  return {static_cast<std::int64_t>(total.QuadPart), static_cast<std::int64_t>(free.QuadPart)};
}

}  // namespace trovella::platform
