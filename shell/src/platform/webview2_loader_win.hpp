// Finds the installed WebView2 runtime and asks it for an environment, without
// Microsoft's loader DLL.
#ifndef TROVELLA_SHELL_PLATFORM_WEBVIEW2_LOADER_WIN_HPP
#define TROVELLA_SHELL_PLATFORM_WEBVIEW2_LOADER_WIN_HPP

#include "platform/webview2_win.hpp"

#include <filesystem>

namespace trovella::shell::platform::webview2 {

// What create_environment returns when no runtime is installed, the same
// value as Microsoft's loader gives.
inline const HRESULT kRuntimeMissing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Window thread (single-threaded apartment). Starts creating the environment
// with its browser data in `user_data_folder`; `handler` is called on this
// thread through its message loop. A failure returned here means the handler
// is never called: kRuntimeMissing when no runtime is installed.
HRESULT create_environment(const std::filesystem::path& user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace trovella::shell::platform::webview2

#endif
