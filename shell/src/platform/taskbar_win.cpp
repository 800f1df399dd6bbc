/*
 * Shows a run on the window's taskbar button and in the notification area. Progress is stored
 * first and then pushed to the taskbar object, which exists only after the TaskbarButtonCreated
 * message has passed through handle(), so progress set earlier waits in state_ and percent_. A
 * notification adds an icon whose messages come back through the same handle(). A click, a
 * timeout, the window's activation and its destruction lead to remove_icon(), with icon_shown_
 * telling whether there is one to delete.
 */
#include "platform/taskbar_win.hpp"

#include "platform/window_classes_win.hpp"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

namespace trovella::shell::platform {

namespace {

// The notification icon's messages to the window.
constexpr UINT kNotificationMessage = WM_APP + 2;
constexpr UINT kNotificationIcon = 1;
// Steps of the taskbar's progress: a tenth of a percent.
constexpr ULONGLONG kProgressSteps = 1000;

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kNotificationIcon;
  return data;
}

// `capacity` counts wide characters and must be at least 1: a field of 64 keeps up to 63 of the
// text. wcsncpy writes no terminator when it cuts, hence the last line.
void copy_into(wchar_t* field, std::size_t capacity, const std::wstring& text) {
  std::wcsncpy(field, text.c_str(), capacity - 1);
  field[capacity - 1] = L'\0';
}

}  // namespace

TaskbarPresence::TaskbarPresence(HWND window, std::function<void()> on_clicked)
    : window_(window),
      on_clicked_(std::move(on_clicked)),
      button_created_(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {}

TaskbarPresence::~TaskbarPresence() { remove_icon(); }

bool TaskbarPresence::handle(UINT message, WPARAM, LPARAM lparam) {
  if (message == button_created_) {
    // Also when Explorer starts again: the button is new and shows nothing.
    taskbar_.Reset();
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_))) &&
        FAILED(taskbar_->HrInit()))
      taskbar_.Reset();
    apply_progress();
    return true;
  }
  if (message != kNotificationMessage) return false;
  switch (LOWORD(lparam)) {
    case NIN_BALLOONUSERCLICK:
      // Removed before the callback, so that a window_activated() it may cause finds no icon left
      // to delete.
      remove_icon();
      if (on_clicked_) on_clicked_();
      break;
    case NIN_BALLOONTIMEOUT:
    case NIN_BALLOONHIDE:
      remove_icon();
      break;
    default:
      break;
  }
  return true;
}

void TaskbarPresence::show_progress(TaskbarProgress state, double percent) {
  state_ = state;
  percent_ = std::clamp(percent, 0.0, 100.0);
  apply_progress();
}

void TaskbarPresence::apply_progress() {
  if (!taskbar_) return;
  switch (state_) {
    case TaskbarProgress::none:
      taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
      return;
    case TaskbarProgress::running:
      taskbar_->SetProgressState(window_, TBPF_NORMAL);
      break;
    case TaskbarProgress::paused:
      taskbar_->SetProgressState(window_, TBPF_PAUSED);
      break;
    case TaskbarProgress::failed:
      taskbar_->SetProgressState(window_, TBPF_ERROR);
      break;
  }
  // 45.67 percent becomes 456 of 1000, the rest cut off. `none` has returned above, since setting
  // a value would bring the bar back.
  taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(percent_ * 10), kProgressSteps);
}

void TaskbarPresence::notify(const std::wstring& title, const std::wstring& body) {
  if (::GetForegroundWindow() == window_) return;
  FLASHWINFO flash{.cbSize = sizeof(FLASHWINFO), .hwnd = window_, .dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG};
  ::FlashWindowEx(&flash);
  NOTIFYICONDATAW data = icon_data(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = kNotificationMessage;
  data.hIcon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                              IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                              ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  copy_into(data.szTip, std::size(data.szTip), L"Trovella");
  copy_into(data.szInfoTitle, std::size(data.szInfoTitle), title);
  copy_into(data.szInfo, std::size(data.szInfo), body);
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  data.hBalloonIcon = data.hIcon;
  // Shown again, the icon carries the new notification.
  if (icon_shown_ && ::Shell_NotifyIconW(NIM_MODIFY, &data)) return;
  // Also reached when NIM_MODIFY fails, as after a restart of Explorer, which loses the icon while
  // icon_shown_ is still true.
  icon_shown_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (icon_shown_) {
    // Version 4 puts the event in the low word of lparam, where handle() reads it; it has to be
    // set anew after each NIM_ADD.
    data.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
}

void TaskbarPresence::window_activated() {
  // Only a paused or failed run is cleared; a running one keeps its bar.
  if (state_ == TaskbarProgress::paused || state_ == TaskbarProgress::failed) show_progress(TaskbarProgress::none, 0);
  remove_icon();
}

void TaskbarPresence::remove_icon() {
  if (!icon_shown_) return;
  NOTIFYICONDATAW data = icon_data(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  icon_shown_ = false;
}

}  // namespace trovella::shell::platform
