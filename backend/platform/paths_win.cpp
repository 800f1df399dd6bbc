/*
 * Finds the executable and the backend's folders through the Windows API. Both folder functions
 * try an environment variable first, through environment_path, and ask the system when it is unset
 * or empty.
 */
#include "platform/paths.hpp"

#include "platform/windows_handle.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace trovella::platform {

std::filesystem::path executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) windows::throw_last_error("cannot find the executable", {});
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves it whole; otherwise the buffer doubles and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::filesystem::path backend_extraction_dir() {
  std::wstring temp = environment_path("TEMP").native();
  if (temp.empty()) {
    temp.resize(MAX_PATH + 1);
    DWORD length = ::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    if (length == 0 || length > temp.size()) throw std::runtime_error("cannot find the temporary folder");
    temp.resize(length);
  }
  return std::filesystem::path(temp) / L"trvl-backend";
}

std::filesystem::path user_settings_dir() {
  std::filesystem::path roaming = environment_path("APPDATA");
  if (roaming.empty()) {
    PWSTR folder = nullptr;
    HRESULT found = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    // Takes ownership before the result is checked, so the memory is freed on the throwing path
    // too.
    std::unique_ptr<wchar_t, decltype(&::CoTaskMemFree)> owned(folder, &::CoTaskMemFree);
    if (FAILED(found)) throw std::runtime_error("cannot find the folder of application data");
    roaming = folder;
  }
  return roaming / L"Trovella";
}

std::filesystem::path environment_path(const char* name) {
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // On success the length leaves out the final null; when the buffer is too small it is the size
    // needed with it. A value of 300 characters gives 301, and the second round returns 300. An
    // unset variable gives 0, hence an empty path.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

}  // namespace trovella::platform
