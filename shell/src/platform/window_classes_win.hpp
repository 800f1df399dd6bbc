// Names that the program's windows are found by, from this process and from
// a later start.
#ifndef TROVELLA_SHELL_PLATFORM_WINDOW_CLASSES_WIN_HPP
#define TROVELLA_SHELL_PLATFORM_WINDOW_CLASSES_WIN_HPP

namespace trovella::shell::platform {

// The main window's class.
inline constexpr wchar_t kMainWindowClass[] = L"Trovella.MainWindow";
// The hidden window through which the running instance hears later starts.
inline constexpr wchar_t kInstanceWindowClass[] = L"Trovella.Instance";
// The program's icon in its resources (shell/windows/trovella.rc).
inline constexpr int kIconResource = 1;

}  // namespace trovella::shell::platform

#endif
