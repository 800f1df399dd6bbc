// The messages between the web UI and the window: the one list of them, for
// both sides (the UI's side is frontend/src/lib/bridge.ts). Each message is a
// JSON object whose "kind" names it; nothing else is heard. The window hears
// only the page of the backend's own origin, and drops a message that is not
// exactly one of these, with every member present, of its type and within
// its bounds. No message names a program, a command or a page to open: what
// each does is fixed by its kind.
//
// From the page to the window:
//   {"kind": "choose-folder", "request": N, "start": PATH}
//       Opens the system's folder chooser at PATH (or where it can, when PATH
//       is no folder). N (0 to 2^31 - 1) comes back in the answer.
//   {"kind": "title", "text": TEXT}
//       The page's title, which the window's title follows.
//   {"kind": "run-progress", "percent": P}
//       A run is under way, P percent (0 to 100) of it done.
//   {"kind": "run-ended", "outcome": "done" | "failed" | "stopped", "summary": TEXT}
//       The run ended: every item done or skipped, some failed (or the run
//       was cut off), or stopped by the user. Unless the window has the focus,
//       a notification tells the summary ("12 copied · 1 failed — 18.4 GB in
//       2m 31s").
//   {"kind": "quit"}
//       The answer "Stop and quit" to a "close-requested": the run is stopped,
//       the window may close. Heard only while that question is open.
//
// From the window to the page:
//   {"kind": "folder-chosen", "request": N, "path": PATH | null}
//       The folder chosen for request N, or null when none was.
//   {"kind": "close-requested"}
//       The user asked to close the window while a run is under way: the page
//       asks "A copy is running. Stop it and quit?" and answers "quit", or
//       nothing to keep copying.
#ifndef TROVELLA_SHELL_LIB_BRIDGE_MESSAGES_HPP
#define TROVELLA_SHELL_LIB_BRIDGE_MESSAGES_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace trovella::shell {

struct ChooseFolder {
  std::int64_t request = 0;
  std::string start;
};

struct PageTitle {
  std::string text;
};

struct RunProgress {
  double percent = 0;
};

enum class RunOutcome { done, failed, stopped };

struct RunEnded {
  RunOutcome outcome = RunOutcome::done;
  std::string summary;
};

struct Quit {};

using PageMessage = std::variant<ChooseFolder, PageTitle, RunProgress, RunEnded, Quit>;

// The message `text` holds, or nothing when it is not one of the list.
std::optional<PageMessage> read_page_message(std::string_view text);

std::string folder_chosen_message(std::int64_t request, const std::optional<std::string>& path);
std::string close_requested_message();

}  // namespace trovella::shell

#endif
