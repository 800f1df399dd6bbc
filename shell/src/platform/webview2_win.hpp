// Our own declarations of the WebView2 COM interfaces the window uses, in the
// runtime's slot order. Only what the window calls or implements is declared
// with its real signature; every other slot up to the last one used is a
// filler without parameters, which is never called but keeps the later slots
// where the runtime has them. No interface has a destructor or data members:
// either would shift the slots.
#ifndef TROVELLA_SHELL_PLATFORM_WEBVIEW2_WIN_HPP
#define TROVELLA_SHELL_PLATFORM_WEBVIEW2_WIN_HPP

#include <windows.h>
#include <eventtoken.h>
#include <objbase.h>

namespace trovella::shell::platform::webview2 {

// Named ahead because the declarations refer to each other in a circle: the environment takes a
// handler whose Invoke in turn takes a controller. Pointers to incomplete types are enough for
// that.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

// 32 bits, as the runtime passes it.
enum WebErrorStatus : INT32 {};

// IUnknown's QueryInterface, AddRef and Release take slots 0 to 2 here as in the interfaces below,
// so the first method declared in each is slot 3.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* is_success) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* status) = 0;
};

// Implemented on our side and called by the runtime. Look at `error` before using `environment`;
// the pointer is lent for the call, so keeping it takes an AddRef.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* controller) = 0;
};

// Called for failed navigations as well as successful ones, so args->get_IsSuccess has to be
// asked.
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// `result_as_json` is the script's value encoded as JSON: a script that yields the string ok
// delivers four characters, the quotes included. The text belongs to the runtime and lasts only
// for the call.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result_as_json) = 0;
};

// Strings it hands out are the caller's, freed with CoTaskMemFree.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that sent the message.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  // Slot 4, kept so that TryGetWebMessageAsString lands in slot 5.
  virtual HRESULT STDMETHODCALLTYPE filler_get_WebMessageAsJson() = 0;
  // Fails for a message that is not a string.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Ends after its one used slot: the object comes from the runtime, whose table may be longer, and
// a caller only needs the part up to the slot it calls.
struct ICoreWebView2Environment : IUnknown {
  // Success here means only that creation has begun; the controller or the error arrives later in
  // the handler's Invoke.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
};

// Getters and setters alternate, two slots a setting, so a setter sits at an even slot: the status
// bar's pair is 9 and 10, the zoom control's 17 and 18. A setting taken into use replaces its
// filler in place.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE filler_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_put_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_IsStatusBarEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_AreDevToolsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_put_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_IsZoomControlEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2 : IUnknown {
  // Hands out a counted reference, which the caller releases; get_CoreWebView2 below does the
  // same.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  // The page's address, freed with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Returns once the navigation has been started; how it ended comes through NavigationCompleted.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  // Nine fillers, slots 6 to 14, lead up to add_NavigationCompleted in slot 15.
  virtual HRESULT STDMETHODCALLTYPE filler_NavigateToString() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_HistoryChanged() = 0;
  // The token written here is what remove_NavigationCompleted needs to take the handler off again,
  // so it must be kept until then.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
  // Twelve fillers, slots 17 to 28. With one of them missing, a call to ExecuteScript would land
  // in slot 28, and the runtime would run a different method with its arguments.
  virtual HRESULT STDMETHODCALLTYPE filler_add_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_ProcessFailed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_ProcessFailed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_AddScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_CapturePreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_Reload() = 0;
  // In the page, a "message" event on window.chrome.webview with the value.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_PostWebMessageAsString() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
};

// Ties the web view to its parent window: visibility, bounds, zoom and focus go through here,
// while the page itself is reached through get_CoreWebView2 in the last declared slot, 25.
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE filler_get_IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_Bounds() = 0;
  // The rectangle itself, in the parent's client coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  // 1.0 is 100 %.
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_SetBoundsAndZoomFactor() = 0;
  // 0: programmatic.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(INT32 reason) = 0;
  // Ten fillers, slots 13 to 22, before NotifyParentWindowPositionChanged in 23.
  virtual HRESULT STDMETHODCALLTYPE filler_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE filler_put_ParentWindow() = 0;
  // Needed when the parent moves on the screen without a change of bounds, since popups such as
  // drop-down lists are placed by the parent's position.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the web view down; the COM references to it still have to be released as usual.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;
};

// The interface ids that QueryInterface on our handlers answers.
inline constexpr GUID kIidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// The structs above carry no uuid attribute, so __uuidof and IID_PPV_ARGS have no id to take from
// them; the ids are therefore constants of their own.
inline constexpr GUID kIidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidNavigationCompletedHandler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
inline constexpr GUID kIidExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
inline constexpr GUID kIidWebMessageReceivedHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};

}  // namespace trovella::shell::platform::webview2

#endif
