// The system's folder chooser on Windows.
#ifndef TROVELLA_SHELL_PLATFORM_FOLDER_CHOOSER_WIN_HPP
#define TROVELLA_SHELL_PLATFORM_FOLDER_CHOOSER_WIN_HPP

#include <windows.h>

#include <filesystem>
#include <optional>

namespace trovella::shell::platform {

// Window thread. IFileOpenDialog choosing folders, modal over `owner` (it runs
// its own message loop meanwhile), opened at `start` or the nearest folder of
// it there is. The folder chosen; nothing when the user cancelled or the
// chooser could not open.
std::optional<std::filesystem::path> choose_folder_over(HWND owner, const std::filesystem::path& start);

}  // namespace trovella::shell::platform

#endif
