// A Win32 window hosting a WebView2 web view. Only the window's thread (a
// single-threaded COM apartment that runs the message loop) touches the
// window and the web view; other threads queue their calls and post a message
// for them. Without a usable WebView2 runtime the window says so in words of
// its own instead of staying blank.
#include "platform/window_system.hpp"

#include "backend/platform/utf8_paths.hpp"
#include "platform/folder_chooser_win.hpp"
#include "platform/page_origin.hpp"
#include "platform/taskbar_win.hpp"
#include "platform/webview2_loader_win.hpp"
#include "platform/window_classes_win.hpp"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace trovella::shell::platform {

namespace {

using Microsoft::WRL::ComPtr;
namespace wv = webview2;

// Posted to the window when other threads have queued calls for it.
constexpr UINT kRunQueued = WM_APP + 1;
constexpr int kDownloadButton = 1;
// How long the runtime may take to create the web view before the window
// says that it did not; a runtime that hangs would leave it blank.
constexpr UINT_PTR kCreationTimer = 1;
constexpr UINT kCreationTimeoutMs = 30'000;
constexpr HRESULT kCreationTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr wchar_t kRuntimeDownloadPage[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

std::wstring utf16(std::string_view text) { return trovella::platform::path_from_utf8(text).native(); }
std::string utf8(const std::wstring& text) { return trovella::platform::utf8_from_path(text); }

// A string the runtime hands out, freed on every path.
struct RuntimeString {
  LPWSTR text = nullptr;
  ~RuntimeString() { ::CoTaskMemFree(text); }
  std::wstring value() const { return text ? text : L""; }
};

// A COM handler calling `Invoke` on to a function. Counted for real: the
// runtime keeps handlers as long as it likes, possibly longer than the window.
template <class Interface, const GUID& kIid, class... Args>
class Handler final : public Interface {
 public:
  explicit Handler(std::function<void(Args...)> invoke) : invoke_(std::move(invoke)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, kIid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    invoke_(args...);
    return S_OK;
  }

  static ComPtr<Interface> make(std::function<void(Args...)> invoke) {
    ComPtr<Interface> handler;
    handler.Attach(new Handler(std::move(invoke)));
    return handler;
  }

 private:
  std::atomic<ULONG> count_{1};
  std::function<void(Args...)> invoke_;
};

using EnvironmentCompleted = Handler<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     wv::kIidEnvironmentCompletedHandler, HRESULT,
                                     wv::ICoreWebView2Environment*>;
using ControllerCompleted = Handler<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   wv::kIidControllerCompletedHandler, HRESULT,
                                   wv::ICoreWebView2Controller*>;
using NavigationCompleted =
    Handler<wv::ICoreWebView2NavigationCompletedEventHandler, wv::kIidNavigationCompletedHandler,
            wv::ICoreWebView2*, wv::ICoreWebView2NavigationCompletedEventArgs*>;
using ScriptCompleted = Handler<wv::ICoreWebView2ExecuteScriptCompletedHandler,
                                wv::kIidExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived =
    Handler<wv::ICoreWebView2WebMessageReceivedEventHandler, wv::kIidWebMessageReceivedHandler,
            wv::ICoreWebView2*, wv::ICoreWebView2WebMessageReceivedEventArgs*>;

// The web view's own data (cache, storage) in %LOCALAPPDATA%\Trovella, which
// the user can always write, unlike the program's folder.
std::filesystem::path user_data_folder() {
  PWSTR local = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)))
    folder = std::filesystem::path(local) / L"Trovella" / L"WebView2";
  ::CoTaskMemFree(local);
  std::error_code ignored;  // the runtime reports a folder it cannot use
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::wstring runtime_failure_text(HRESULT error) {
  if (error == wv::kRuntimeMissing)
    return L"Trovella needs the Microsoft Edge WebView2 Runtime to show its window, and it is not "
           L"installed on this computer.\r\n\r\nInstall the WebView2 Runtime from Microsoft (free; the "
           L"\"Evergreen\" version), then start Trovella again:\r\n" +
           std::wstring(kRuntimeDownloadPage);
  if (error == kCreationTimedOut)
    return L"The Microsoft Edge WebView2 Runtime did not open Trovella's window within 30 seconds.\r\n\r\n"
           L"Start Trovella again; if this happens again, repairing or reinstalling the WebView2 "
           L"Runtime may help:\r\n" +
           std::wstring(kRuntimeDownloadPage);
  wchar_t code[16];
  ::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(error));
  return L"Trovella could not start the Microsoft Edge WebView2 Runtime (error " + std::wstring(code) +
         L").\r\n\r\nRepairing or reinstalling the WebView2 Runtime may help:\r\n" +
         std::wstring(kRuntimeDownloadPage);
}

int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // Window thread.
  WebWindow(const WindowSettings& settings, WindowEvents events)
      : initial_page_(utf16(settings.initial_page)),
        events_(std::move(events)),
        zoom_(settings.zoom),
        background_(::CreateSolidBrush(RGB((settings.background >> 16) & 0xff, (settings.background >> 8) & 0xff,
                                           settings.background & 0xff))) {
    DWORD style = WS_OVERLAPPEDWINDOW;
    hwnd_ = ::CreateWindowExW(0, kMainWindowClass, utf16(settings.title).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    if (!hwnd_) throw std::runtime_error("cannot create the window");
    // The inner size in logical pixels, at the scale of the monitor the
    // window was placed on.
    UINT dpi = ::GetDpiForWindow(hwnd_);
    RECT frame{0, 0, scaled(settings.width, dpi), scaled(settings.height, dpi)};
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    taskbar_ = std::make_unique<TaskbarPresence>(hwnd_, [this] { bring_to_front(); });
  }
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Window thread, once the window is shared (the runtime's answers hold
  // on to it weakly).
  void start_web_view() {
    std::weak_ptr<WebWindow> weak = weak_from_this();
    auto handler = EnvironmentCompleted::make([weak](HRESULT error, wv::ICoreWebView2Environment* environment) {
      if (auto self = weak.lock()) self->on_environment(error, environment);
    });
    // Without a runtime, Microsoft's loader fails here or later through the
    // handler; ours fails here. Either way ends on the same page.
    ::SetTimer(hwnd_, kCreationTimer, kCreationTimeoutMs, nullptr);
    if (HRESULT error = wv::create_environment(user_data_folder(), handler.Get()); FAILED(error))
      fail(error);
  }

  void evaluate_script(std::string script) override {
    on_window_thread([script = utf16(script)](WebWindow& self) {
      if (!self.web_view_) return;
      self.web_view_->ExecuteScript(script.c_str(), ScriptCompleted::make([](HRESULT, LPCWSTR) {}).Get());
    });
  }

  void load(std::string url) override {
    on_window_thread([url = std::move(url)](WebWindow& self) {
      self.trusted_origin_ = origin_of(url);
      if (self.web_view_) self.web_view_->Navigate(utf16(url).c_str());
    });
  }

  void show() override {
    on_window_thread([](WebWindow& self) { self.bring_to_front(); });
  }

  void raise(std::string) override {
    on_window_thread([](WebWindow& self) {
      if (::IsWindowVisible(self.hwnd_)) self.bring_to_front();
    });
  }

  void post_to_page(std::string message) override {
    on_window_thread([message = utf16(message)](WebWindow& self) {
      if (self.web_view_ && self.shows_trusted_page()) self.web_view_->PostWebMessageAsJson(message.c_str());
    });
  }

  void set_title(std::string title) override {
    on_window_thread([title = utf16(title)](WebWindow& self) { ::SetWindowTextW(self.hwnd_, title.c_str()); });
  }

  void show_progress(TaskbarProgress state, double percent) override {
    on_window_thread([state, percent](WebWindow& self) { self.taskbar_->show_progress(state, percent); });
  }

  void notify(std::string title, std::string body) override {
    on_window_thread([title = utf16(title), body = utf16(body)](WebWindow& self) {
      self.taskbar_->notify(title, body);
    });
  }

  void choose_folder(std::string start, std::function<void(std::optional<std::string>)> chosen) override {
    on_window_thread([start = std::move(start), chosen = std::move(chosen)](WebWindow& self) {
      // The chooser's own loop runs the window's queued calls meanwhile,
      // this one again among them.
      if (self.choosing_) return chosen(std::nullopt);
      self.choosing_ = true;
      std::optional<std::filesystem::path> folder =
          choose_folder_over(self.hwnd_, trovella::platform::path_from_utf8(start));
      self.choosing_ = false;
      chosen(folder ? std::optional(trovella::platform::utf8_from_path(*folder)) : std::nullopt);
    });
  }

  void close() override {
    on_window_thread([](WebWindow& self) { ::DestroyWindow(self.hwnd_); });
  }

  // Window thread.
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (taskbar_ && taskbar_->handle(message, wparam, lparam)) return 0;
    switch (message) {
      case kRunQueued:
        run_queued();
        return 0;
      case WM_SIZE:
        if (controller_) controller_->put_IsVisible(wparam != SIZE_MINIMIZED);
        lay_out();
        return 0;
      case WM_MOVE:
        if (controller_) controller_->NotifyParentWindowPositionChanged();
        return 0;
      case WM_DPICHANGED: {
        const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        update_font();
        return 0;
      }
      case WM_TIMER:
        if (wparam == kCreationTimer) fail(kCreationTimedOut);
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kDownloadButton)
          ::ShellExecuteW(hwnd_, L"open", kRuntimeDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
      case WM_ERASEBKGND:
        // Until the web view draws, the page's colour; the words without a
        // web view keep the system's.
        if (failed()) return ::DefWindowProcW(hwnd_, message, wparam, lparam);
        {
          RECT client{};
          ::GetClientRect(hwnd_, &client);
          ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_);
        }
        return 1;
      case WM_CLOSE:
        // The user's close; the system's requests to end come as WM_ENDSESSION.
        if (events_.close_requested && !events_.close_requested()) return 0;
        ::DestroyWindow(hwnd_);
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
          report_zoom();
        } else {
          if (taskbar_) taskbar_->window_activated();
        }
        return ::DefWindowProcW(hwnd_, message, wparam, lparam);
      case WM_ENDSESSION:
        // Logoff or shutdown: ends as closing the window does.
        if (wparam) ::DestroyWindow(hwnd_);
        return 0;
      case WM_DESTROY:
        destroyed();
        return 0;
      default:
        return ::DefWindowProcW(hwnd_, message, wparam, lparam);
    }
  }

 private:
  using Action = std::function<void(WebWindow&)>;

  // Any thread. Runs `action` on the window thread, after the calls made
  // before it, once the web view is ready (or known to be missing); dropped
  // once the window is destroyed.
  void on_window_thread(Action action) {
    std::lock_guard lock(queue_mutex_);
    if (!alive_) return;
    queued_.push_back(std::move(action));
    ::PostMessageW(hwnd_, kRunQueued, 0, 0);
  }

  void run_queued() {
    {
      std::lock_guard lock(queue_mutex_);
      for (Action& action : queued_) waiting_.push_back(std::move(action));
      queued_.clear();
    }
    if (!settled_) return;
    std::vector<Action> actions = std::move(waiting_);
    waiting_.clear();
    for (Action& action : actions) {
      if (!hwnd_) return;
      action(*this);
    }
  }

  // The web view is ready for calls, or will never be.
  void settle() {
    settled_ = true;
    run_queued();
  }

  // Whether the window has given up on the web view and shows why.
  bool failed() const { return message_ != nullptr; }

  void on_environment(HRESULT error, wv::ICoreWebView2Environment* environment) {
    if (!hwnd_ || failed()) return;
    if (FAILED(error) || !environment) return fail(FAILED(error) ? error : E_POINTER);
    environment_ = environment;
    std::weak_ptr<WebWindow> weak = weak_from_this();
    auto handler = ControllerCompleted::make([weak](HRESULT error, wv::ICoreWebView2Controller* controller) {
      auto self = weak.lock();
      if (self && self->hwnd_ && !self->failed()) {
        self->on_controller(error, controller);
      } else if (SUCCEEDED(error) && controller) {
        controller->Close();  // the window went meanwhile
      }
    });
    if (HRESULT created = environment_->CreateCoreWebView2Controller(hwnd_, handler.Get()); FAILED(created))
      fail(created);
  }

  void on_controller(HRESULT error, wv::ICoreWebView2Controller* controller) {
    if (FAILED(error) || !controller) return fail(FAILED(error) ? error : E_POINTER);
    controller_ = controller;
    if (HRESULT got = controller_->get_CoreWebView2(&web_view_); FAILED(got)) return fail(got);
    ::KillTimer(hwnd_, kCreationTimer);
    ComPtr<wv::ICoreWebView2Settings> settings;
    if (SUCCEEDED(web_view_->get_Settings(&settings))) {
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_AreDevToolsEnabled(FALSE);
      // Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel zoom the page; the
      // factor is read back for the next start.
      settings->put_IsZoomControlEnabled(TRUE);
    }
    controller_->put_ZoomFactor(zoom_);
    std::weak_ptr<WebWindow> weak = weak_from_this();
    web_view_->add_NavigationCompleted(
        NavigationCompleted::make([weak](wv::ICoreWebView2*, wv::ICoreWebView2NavigationCompletedEventArgs*) {
          auto self = weak.lock();
          if (!self) return;
          // The first page is loaded: scripts now run in it.
          if (!self->settled_) return self->settle();
          if (self->events_.page_changed) self->events_.page_changed();
        }).Get(),
        &navigation_token_);
    web_view_->add_WebMessageReceived(
        MessageReceived::make([weak](wv::ICoreWebView2*, wv::ICoreWebView2WebMessageReceivedEventArgs* args) {
          if (auto self = weak.lock()) self->on_page_message(*args);
        }).Get(),
        &message_token_);
    lay_out();
    web_view_->Navigate(initial_page_.c_str());
  }

  // No web view: the window shows why, at once.
  void fail(HRESULT error) {
    ::KillTimer(hwnd_, kCreationTimer);
    if (failed()) return;
    if (controller_) controller_->Close();
    web_view_.Reset();
    controller_.Reset();
    environment_.Reset();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    message_ = ::CreateWindowExW(0, L"STATIC", runtime_failure_text(error).c_str(),
                                 WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0, hwnd_,
                                 nullptr, instance, nullptr);
    download_ = ::CreateWindowExW(0, L"BUTTON", L"Open the download page",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, hwnd_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDownloadButton)), instance,
                                  nullptr);
    update_font();
    lay_out();
    bring_to_front();
    if (download_) ::SetFocus(download_);
    settle();
  }

  void update_font() {
    if (!message_) return;
    if (font_) ::DeleteObject(font_);
    font_ = ::CreateFontW(-scaled(11, ::GetDpiForWindow(hwnd_)) * 4 / 3, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                          FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    for (HWND child : {message_, download_})
      if (child) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }

  void lay_out() {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (controller_) controller_->put_Bounds(client);
    if (!message_) return;
    UINT dpi = ::GetDpiForWindow(hwnd_);
    int margin = scaled(40, dpi);
    int width = client.right - 2 * margin;
    int middle = client.bottom / 2;
    ::MoveWindow(message_, margin, middle - scaled(120, dpi), width, scaled(150, dpi), TRUE);
    int button_width = scaled(240, dpi);
    ::MoveWindow(download_, (client.right - button_width) / 2, middle + scaled(50, dpi), button_width,
                 scaled(36, dpi), TRUE);
  }

  void bring_to_front() {
    if (::IsIconic(hwnd_))
      ::ShowWindow(hwnd_, SW_RESTORE);
    else
      ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    // The keyboard goes to the page.
    if (controller_) controller_->MoveFocus(0);
  }

  void destroyed() {
    std::shared_ptr<WebWindow> self = shared_from_this();  // the handler below forgets the window
    {
      std::lock_guard lock(queue_mutex_);
      alive_ = false;
      queued_.clear();
    }
    waiting_.clear();
    report_zoom();
    taskbar_.reset();
    if (web_view_) web_view_->remove_NavigationCompleted(navigation_token_);
    if (web_view_) web_view_->remove_WebMessageReceived(message_token_);
    // Closed while the window still exists; nothing is called afterwards.
    if (controller_) controller_->Close();
    web_view_.Reset();
    controller_.Reset();
    environment_.Reset();
    if (font_) ::DeleteObject(std::exchange(font_, nullptr));
    if (background_) ::DeleteObject(std::exchange(background_, nullptr));
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    if (events_.destroyed) events_.destroyed();
  }

  // Only the page of the origin that load() opened is heard.
  void on_page_message(wv::ICoreWebView2WebMessageReceivedEventArgs& args) {
    RuntimeString source, text;
    if (FAILED(args.get_Source(&source.text)) || trusted_origin_.empty() ||
        origin_of(utf8(source.value())) != trusted_origin_)
      return;
    if (FAILED(args.TryGetWebMessageAsString(&text.text)) || !events_.page_message) return;
    events_.page_message(utf8(text.value()));
  }

  bool shows_trusted_page() const {
    RuntimeString source;
    return !trusted_origin_.empty() && SUCCEEDED(web_view_->get_Source(&source.text)) &&
           origin_of(utf8(source.value())) == trusted_origin_;
  }

  // The runtime zooms by itself; what it chose is kept when the user leaves
  // the window and when it closes.
  void report_zoom() {
    double zoom = zoom_;
    if (!controller_ || FAILED(controller_->get_ZoomFactor(&zoom)) || zoom == zoom_) return;
    zoom_ = zoom;
    if (events_.zoom_changed) events_.zoom_changed(zoom);
  }

  std::wstring initial_page_;
  WindowEvents events_;
  HWND hwnd_ = nullptr;  // null once destroyed
  std::mutex queue_mutex_;
  bool alive_ = true;           // guarded by queue_mutex_
  std::vector<Action> queued_;  // guarded by queue_mutex_
  // Window thread only, from here on.
  std::vector<Action> waiting_;  // until the web view is settled
  bool settled_ = false;
  ComPtr<wv::ICoreWebView2Environment> environment_;
  ComPtr<wv::ICoreWebView2Controller> controller_;
  ComPtr<wv::ICoreWebView2> web_view_;
  EventRegistrationToken navigation_token_{};
  EventRegistrationToken message_token_{};
  // The origin of the page that load() opened: the backend's.
  std::string trusted_origin_;
  double zoom_;
  HBRUSH background_;
  std::unique_ptr<TaskbarPresence> taskbar_;
  bool choosing_ = false;
  HWND message_ = nullptr;  // the words shown without a web view
  HWND download_ = nullptr;
  HFONT font_ = nullptr;

  friend LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<WebWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  if (auto* window = reinterpret_cast<WebWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
    return window->handle(message, wparam, lparam);
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

class Win32WindowSystem final : public Application {
 public:
  void create_window(const WindowSettings& settings, WindowEvents events) override {
    events.destroyed = [this, label = settings.label, destroyed = std::move(events.destroyed)] {
      if (destroyed) destroyed();
      std::lock_guard lock(mutex_);
      windows_.erase(label);
      if (windows_.empty()) ::PostQuitMessage(0);
    };
    auto window = std::make_shared<WebWindow>(settings, std::move(events));
    {
      std::lock_guard lock(mutex_);
      windows_[settings.label] = window;
    }
    window->start_web_view();
  }

  std::shared_ptr<Window> find_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
  }

  void run() override {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
};

}  // namespace

std::shared_ptr<Application> start_window_system(int&, char**&) {
  // The web view's apartment: every call and answer on this thread.
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    throw std::runtime_error("cannot start COM on the window's thread");
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{
      .cbSize = sizeof(WNDCLASSEXW),
      .lpfnWndProc = window_procedure,
      .hInstance = instance,
      .hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource)),
      .hCursor = ::LoadCursorW(nullptr, IDC_ARROW),
      .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
      .lpszClassName = kMainWindowClass,
  };
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("cannot register the window class");
  return std::make_shared<Win32WindowSystem>();
}

// Windows hands a new start the right to take the foreground by itself.
std::string take_activation_token() { return {}; }

}  // namespace trovella::shell::platform
