// What the window does for the web UI's messages (lib/bridge_messages.hpp),
// and what it asks the page: the folder chooser, the title, the progress on
// the taskbar, the notification at the end of a run, and the question before
// closing while a run is under way.
#ifndef TROVELLA_SHELL_LIB_PAGE_BRIDGE_HPP
#define TROVELLA_SHELL_LIB_PAGE_BRIDGE_HPP

#include "platform/window.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace trovella::shell {

// Window-system thread only.
class PageBridge {
 public:
  // `window_label`: the window it speaks for, looked up in `app` at each use
  // (the window's events hold the bridge, so it does not hold the app).
  PageBridge(std::weak_ptr<Application> app, std::string window_label);

  // A message from the page (already known to come from our own origin);
  // one that is not of the list is dropped.
  void on_page_message(std::string_view text);
  // The user asks to close the window: true when it may close now. While a
  // run is under way the page is asked first, and the window stays.
  bool on_close_requested();
  // Another page was loaded: whatever the earlier one said is forgotten.
  void on_page_changed();

 private:
  std::shared_ptr<Window> window() const;

  std::weak_ptr<Application> app_;
  std::string window_label_;
  bool run_under_way_ = false;
  double percent_ = 0;  // of the run under way, or of the last one
  // Asked "close-requested" since the page was loaded.
  bool close_question_open_ = false;
};

}  // namespace trovella::shell

#endif
