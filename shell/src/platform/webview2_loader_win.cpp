// The runtime registers itself with Edge's updater, per machine or per user;
// the version it records there names the folder that holds the browser DLL
// whose create function Microsoft's loader calls. Everything past the
// registered version is the runtime's own arrangement, which Microsoft does
// not document: it is kept in runtime_dll() alone.
#include "platform/webview2_loader_win.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace trovella::shell::platform::webview2 {

namespace {

constexpr wchar_t kRuntimeClient[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Where a runtime may be registered, in the order they are tried.
struct Registration {
  HKEY root;
  // The 32-bit view, where the per-machine runtime is registered on 64-bit
  // Windows (WOW6432Node); it is the only one on 32-bit Windows.
  REGSAM view;
  // The known folder that its usual install folder lies below.
  const KNOWNFOLDERID* programs;
};
const Registration kRegistrations[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, &FOLDERID_ProgramFilesX86},
    {HKEY_CURRENT_USER, 0, &FOLDERID_LocalAppData},
};

// The architecture folder of the runtime's DLLs that this process can load.
#if defined(__x86_64__)
constexpr wchar_t kArchitecture[] = L"x64";
#elif defined(__aarch64__)
constexpr wchar_t kArchitecture[] = L"arm64";
#else
constexpr wchar_t kArchitecture[] = L"x86";
#endif

using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// A string value below Edge's updater key; empty when it is not there.
std::wstring updater_value(const Registration& registration, const std::wstring& key,
                           const wchar_t* name) {
  std::wstring path = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\") + key + L"\\" + kRuntimeClient;
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(registration.root, path.c_str(), 0, KEY_READ | registration.view, &opened) !=
      ERROR_SUCCESS)
    return {};
  std::wstring value;
  DWORD size = 0;
  if (::RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS &&
      size > sizeof(wchar_t)) {
    value.resize(size / sizeof(wchar_t));
    if (::RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) ==
        ERROR_SUCCESS)
      value.resize(value.find(L'\0'));
    else
      value.clear();
  }
  ::RegCloseKey(opened);
  return value;
}

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder))) path = folder;
  ::CoTaskMemFree(folder);
  return path;
}

// The browser DLL of the runtime `version` that `registration` records.
// Undocumented (the runtime's own layout): to be confirmed with each
// Windows release checklist.
std::filesystem::path runtime_dll(const Registration& registration, const std::wstring& version) {
  std::filesystem::path folder = updater_value(registration, L"ClientState", L"EBWebView");
  if (folder.empty())
    folder = known_folder(*registration.programs) / L"Microsoft" / L"EdgeWebView" / L"Application" / version;
  return folder / L"EBWebView" / kArchitecture / L"EmbeddedBrowserWebView.dll";
}

}  // namespace

HRESULT create_environment(const std::filesystem::path& user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  for (const Registration& registration : kRegistrations) {
    std::wstring version = updater_value(registration, L"Clients", L"pv");
    if (version.empty() || version == L"0.0.0.0") continue;
    std::filesystem::path dll = runtime_dll(registration, version);
    // Its own folder first, for the DLLs beside it. Kept loaded for the life
    // of the process, as the runtime expects.
    HMODULE runtime = ::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!runtime) continue;
    auto create = reinterpret_cast<CreateEnvironmentInternal>(reinterpret_cast<void*>(
        ::GetProcAddress(runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) {
      ::FreeLibrary(runtime);
      continue;
    }
    // The installed (evergreen) runtime: type 0.
    return create(true, 0, user_data_folder.c_str(), nullptr, handler);
  }
  return kRuntimeMissing;
}

}  // namespace trovella::shell::platform::webview2
