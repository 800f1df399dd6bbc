// What a window shows of a run outside itself on Windows: the progress on
// its taskbar button, the button flashing for attention, and a notification
// from the notification area whose click brings the window back.
#ifndef TROVELLA_SHELL_PLATFORM_TASKBAR_WIN_HPP
#define TROVELLA_SHELL_PLATFORM_TASKBAR_WIN_HPP

#include "platform/window.hpp"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <functional>
#include <string>

namespace trovella::shell::platform {

// Window thread only (COM's apartment of the window).
class TaskbarPresence {
 public:
  // `on_clicked` runs when the user clicks the notification.
  TaskbarPresence(HWND window, std::function<void()> on_clicked);
  TaskbarPresence(const TaskbarPresence&) = delete;
  TaskbarPresence& operator=(const TaskbarPresence&) = delete;
  // Takes the notification's icon out of the notification area.
  ~TaskbarPresence();

  // True for a message of its own to the window, which it has handled.
  bool handle(UINT message, WPARAM wparam, LPARAM lparam);
  void show_progress(TaskbarProgress state, double percent);
  // Unless the window is in front.
  void notify(const std::wstring& title, const std::wstring& body);
  // The user is back at the window: a run's end has been seen.
  void window_activated();

 private:
  void apply_progress();
  void remove_icon();

  HWND window_;
  std::function<void()> on_clicked_;
  UINT button_created_;
  Microsoft::WRL::ComPtr<ITaskbarList3> taskbar_;
  TaskbarProgress state_ = TaskbarProgress::none;
  double percent_ = 0;
  bool icon_shown_ = false;
};

}  // namespace trovella::shell::platform

#endif
