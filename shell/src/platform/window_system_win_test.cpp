// The real Win32 window, in this process. Wine has no WebView2 runtime, so
// this is the window that tells the user to install one.
#include "platform/window_system.hpp"

#include "lib/main_window.hpp"
#include "platform/window_classes_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace trovella::shell::platform {
namespace {

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(WindowSystemOnWindows, WithoutARuntimeTheWindowSaysSoAndEndsTheLoopWhenClosed) {
  int argc = 0;
  char** argv = nullptr;
  std::shared_ptr<Application> app = start_window_system(argc, argv);
  int destroyed = 0;
  app->create_window(kMainWindow, {.destroyed = [&] { ++destroyed; }});

  HWND window = ::FindWindowW(kMainWindowClass, L"Trovella");
  ASSERT_TRUE(window);
  EXPECT_TRUE(::IsWindowVisible(window)) << "shown at once, not left hidden and blank";
  // 1400 x 900 logical pixels inside, as far as the screen allows.
  UINT dpi = ::GetDpiForWindow(window);
  RECT asked{0, 0, ::MulDiv(1400, static_cast<int>(dpi), 96), ::MulDiv(900, static_cast<int>(dpi), 96)};
  ::AdjustWindowRectExForDpi(&asked, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  RECT frame{};
  ::GetWindowRect(window, &frame);
  EXPECT_EQ(frame.right - frame.left,
            std::min<LONG>(asked.right - asked.left, ::GetSystemMetrics(SM_CXMAXTRACK)));
  EXPECT_EQ(frame.bottom - frame.top,
            std::min<LONG>(asked.bottom - asked.top, ::GetSystemMetrics(SM_CYMAXTRACK)));

  HWND message = ::FindWindowExW(window, nullptr, L"Static", nullptr);
  ASSERT_TRUE(message);
  std::wstring text = text_of(message);
  EXPECT_NE(text.find(L"needs the Microsoft Edge WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(text.find(L"not installed"), std::wstring::npos);
  EXPECT_NE(text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"), std::wstring::npos);
  HWND button = ::FindWindowExW(window, nullptr, L"Button", nullptr);
  ASSERT_TRUE(button);
  EXPECT_EQ(text_of(button), L"Open the download page");

  // The launch's calls from another thread do no harm without a web view,
  // and the loop ends once the window is closed.
  std::shared_ptr<Window> main = app->find_window("main");
  ASSERT_TRUE(main);
  std::thread launch([&] {
    main->evaluate_script("document.body.innerHTML = 'x'");
    main->load("http://127.0.0.1:9");
    main->show();
    main->raise("");
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  });
  app->run();
  launch.join();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(app->find_window("main"));
  EXPECT_FALSE(::IsWindow(window));
}

TEST(WindowSystemOnWindows, TheTitleFollowsThePageAndAClosingTheBridgeHoldsKeepsTheWindow) {
  int argc = 0;
  char** argv = nullptr;
  std::shared_ptr<Application> app = start_window_system(argc, argv);
  HWND window = nullptr;
  std::vector<std::wstring> titles;
  // Asked on the window's thread, after the calls made before the close.
  app->create_window(kMainWindow, {.close_requested = [&] {
                       titles.push_back(text_of(window));
                       return titles.size() > 1;
                     }});
  window = ::FindWindowW(kMainWindowClass, L"Trovella");
  ASSERT_TRUE(window);
  std::shared_ptr<Window> main = app->find_window("main");

  std::thread page([&] {
    main->set_title("24 % · Trovella");
    // Without a web view, and without a taskbar under Wine: nothing to do, no harm done.
    main->show_progress(TaskbarProgress::running, 24);
    main->notify("Copy finished", "12 copied");
    main->post_to_page(R"({"kind":"close-requested"})");
    ::PostMessageW(window, WM_CLOSE, 0, 0);  // held: the page would be asked
    ::PostMessageW(window, WM_CLOSE, 0, 0);  // let through
  });
  app->run();
  page.join();
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"24 % \u00b7 Trovella", L"24 % \u00b7 Trovella"}));
  EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
}  // namespace trovella::shell::platform
