// The instance lock is a named mutex in the user's session, which the kernel
// drops when the holder ends, however it ends. The holder listens on a hidden
// message-only window of its own class; a later start finds it by class and
// name, lets it take the foreground, and hands it the request with
// WM_COPYDATA, which returns once the request was heard.
#include "platform/single_instance.hpp"

#include "backend/platform/utf8_paths.hpp"
#include "backend/platform/windows_handle.hpp"
#include "platform/window_classes_win.hpp"

#include <cstdint>
#include <cwchar>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace trovella::shell::platform {

namespace {

using trovella::platform::windows::Handle;
using trovella::platform::windows::throw_system_error;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request longer than this is not one of ours.
constexpr std::size_t kMaxRequest = 4096;

// What names the lock and the window of `dir`: a hash of its path, spelled
// in any letter case (FNV-1a, the same in every version of the program).
std::wstring instance_name(const std::filesystem::path& dir) {
  std::uint64_t hash = 0xcbf29ce484222325;
  std::filesystem::path folded = trovella::platform::fold_name_case(std::filesystem::absolute(dir));
  for (wchar_t c : folded.native()) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 0x100000001b3;
  }
  wchar_t name[40];
  std::swprintf(name, 40, L"Trovella-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

class WindowsInstanceLock final : public InstanceLock {
 public:
  WindowsInstanceLock(Handle mutex, std::wstring name) : mutex_(std::move(mutex)), name_(std::move(name)) {}
  WindowsInstanceLock(const WindowsInstanceLock&) = delete;
  WindowsInstanceLock& operator=(const WindowsInstanceLock&) = delete;

  ~WindowsInstanceLock() override {
    if (answering_.joinable()) {
      ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
      answering_.join();
    }
  }

  void answer_requests(std::function<void(const std::string&)> on_request) override {
    on_request_ = std::move(on_request);
    std::promise<DWORD> listening;
    std::future<DWORD> thread_id = listening.get_future();
    answering_ = std::thread([this, &listening] { answer(listening); });
    thread_id_ = thread_id.get();
  }

 private:
  // The window and its loop live on the lock's own thread.
  void answer(std::promise<DWORD>& listening) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{.cbSize = sizeof(WNDCLASSEXW),
                             .lpfnWndProc = &WindowsInstanceLock::window_procedure,
                             .hInstance = instance,
                             .lpszClassName = kInstanceWindowClass};
    ::RegisterClassExW(&window_class);
    HWND window = ::CreateWindowExW(0, kInstanceWindowClass, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, instance, nullptr);
    if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The queue exists once the thread has called a user function.
    listening.set_value(::GetCurrentThreadId());
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    if (window) ::DestroyWindow(window);
  }

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WindowsInstanceLock*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || !self) return ::DefWindowProcW(window, message, wparam, lparam);
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (data.cbData > kMaxRequest) return FALSE;
    self->on_request_(std::string(static_cast<const char*>(data.lpData), data.cbData));
    return TRUE;
  }

  Handle mutex_;
  std::wstring name_;
  std::function<void(const std::string&)> on_request_;
  std::thread answering_;
  DWORD thread_id_ = 0;
};

}  // namespace

std::unique_ptr<InstanceLock> lock_instance(const std::filesystem::path& dir) {
  std::wstring name = instance_name(dir);
  // "Local\": this logon session's namespace.
  Handle mutex(::CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str()));
  if (!mutex.valid()) throw_system_error();
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;
  return std::make_unique<WindowsInstanceLock>(std::move(mutex), std::move(name));
}

void ask_running_instance(const std::filesystem::path& dir, const std::string& activation_token,
                          std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::wstring name = instance_name(dir);
  std::string request = activation_token.substr(0, kMaxRequest);
  for (;;) {
    // The instance may not listen yet: it takes the lock first.
    if (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, kInstanceWindowClass, name.c_str())) {
      DWORD instance = 0;
      ::GetWindowThreadProcessId(window, &instance);
      // This start was the user's doing, so it may bring a window to the
      // front; it hands that right on.
      ::AllowSetForegroundWindow(instance);
      COPYDATASTRUCT data{.dwData = 0, .cbData = static_cast<DWORD>(request.size()),
                          .lpData = request.data()};
      DWORD_PTR heard = FALSE;
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left > 0 &&
          ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                static_cast<UINT>(left), &heard) &&
          heard == TRUE)
        return;
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("Trovella is already running, but does not answer");
}

}  // namespace trovella::shell::platform
