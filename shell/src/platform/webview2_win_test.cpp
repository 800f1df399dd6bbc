// The slots of our WebView2 declarations, which Wine cannot check against a
// runtime: each method that the window calls or implements sits where the
// runtime's interfaces have it.
#include "platform/webview2_win.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace trovella::shell::platform::webview2 {
namespace {

// g++ (Itanium C++ ABI) gives a pointer to a virtual method as one plus its
// byte offset in the vtable.
template <class Method>
std::size_t slot_of(Method method) {
  // A pointer to a virtual method is two words in this ABI: the encoded offset and an adjustment
  // of `this`. Where the size differs, the build stops here instead of the test reading words that
  // mean something else.
  static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  // Copied as bytes, because no cast turns a pointer to a member into an integer.
  std::memcpy(words, &method, sizeof words);
  // Only the first word counts. With 8-byte pointers, slot 3 lies at byte 24 and is stored as 25:
  // (25 - 1) / 8 = 3.
  return (words[0] - 1) / sizeof(void*);
}

// Needs no runtime and no object: the compiler lays out the tables from the declarations alone.
// The expected numbers are constants rather than derived, so that a filler added or lost before a
// listed method shows up as a difference. Parameter types play no part in the comparison. When the
// window starts using a filler, give it its real signature and add a row here.
TEST(WebView2Declarations, EveryMethodUsedSitsInItsSlot) {
  struct Case {
    const char* method;
    std::size_t slot;
    // Counted from 0 with IUnknown's three methods first, hence 3 as the smallest value in the
    // table.
    std::size_t expected;
  } cases[] = {
      {"Environment::CreateCoreWebView2Controller",
       slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
      {"Controller::put_IsVisible", slot_of(&ICoreWebView2Controller::put_IsVisible), 4},
      {"Controller::put_Bounds", slot_of(&ICoreWebView2Controller::put_Bounds), 6},
      {"Controller::get_ZoomFactor", slot_of(&ICoreWebView2Controller::get_ZoomFactor), 7},
      {"Controller::put_ZoomFactor", slot_of(&ICoreWebView2Controller::put_ZoomFactor), 8},
      {"Controller::MoveFocus", slot_of(&ICoreWebView2Controller::MoveFocus), 12},
      {"Controller::NotifyParentWindowPositionChanged",
       slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
      {"Controller::Close", slot_of(&ICoreWebView2Controller::Close), 24},
      {"Controller::get_CoreWebView2", slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25},
      {"WebView::get_Settings", slot_of(&ICoreWebView2::get_Settings), 3},
      {"WebView::get_Source", slot_of(&ICoreWebView2::get_Source), 4},
      {"WebView::Navigate", slot_of(&ICoreWebView2::Navigate), 5},
      {"WebView::add_NavigationCompleted", slot_of(&ICoreWebView2::add_NavigationCompleted), 15},
      {"WebView::remove_NavigationCompleted", slot_of(&ICoreWebView2::remove_NavigationCompleted), 16},
      {"WebView::ExecuteScript", slot_of(&ICoreWebView2::ExecuteScript), 29},
      {"WebView::PostWebMessageAsJson", slot_of(&ICoreWebView2::PostWebMessageAsJson), 32},
      {"WebView::add_WebMessageReceived", slot_of(&ICoreWebView2::add_WebMessageReceived), 34},
      {"WebView::remove_WebMessageReceived", slot_of(&ICoreWebView2::remove_WebMessageReceived), 35},
      {"WebMessageReceivedEventArgs::get_Source", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3},
      {"WebMessageReceivedEventArgs::TryGetWebMessageAsString",
       slot_of(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5},
      {"WebMessageReceivedEventHandler::Invoke", slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3},
      {"Settings::put_IsStatusBarEnabled", slot_of(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
      {"Settings::put_AreDevToolsEnabled", slot_of(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
      {"Settings::put_IsZoomControlEnabled", slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18},
      {"NavigationCompletedEventArgs::get_IsSuccess",
       slot_of(&ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess), 3},
      {"EnvironmentCompletedHandler::Invoke",
       slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3},
      {"ControllerCompletedHandler::Invoke",
       slot_of(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke), 3},
      {"NavigationCompletedEventHandler::Invoke",
       slot_of(&ICoreWebView2NavigationCompletedEventHandler::Invoke), 3},
      {"ExecuteScriptCompletedHandler::Invoke", slot_of(&ICoreWebView2ExecuteScriptCompletedHandler::Invoke), 3},
  };
  // EXPECT rather than ASSERT, so that the loop goes on and reports each wrong row. A filler lost
  // between put_ZoomFactor and MoveFocus would show MoveFocus as 11 instead of 12 and the
  // controller's later rows one short too: the first wrong row marks where to look.
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.method;
  // RECT by value, as the runtime takes it; BOOL is 32 bits.
  static_assert(sizeof(RECT) == 16 && sizeof(BOOL) == 4 && sizeof(WebErrorStatus) == 4);
}

}  // namespace
}  // namespace trovella::shell::platform::webview2
