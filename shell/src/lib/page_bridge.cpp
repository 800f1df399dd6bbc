/*
 * Turns the page's messages into calls on the window and decides whether the window may close.
 * Each message is parsed, the window is looked up, and the branch for its type acts. Two flags
 * carry state between calls: a run under way holds back a close, and a question put to the page
 * lets its later quit through.
 */
#include "lib/page_bridge.hpp"

#include "lib/bridge_messages.hpp"

namespace trovella::shell {

namespace {

std::string notification_title(RunOutcome outcome) {
  return outcome == RunOutcome::done ? "Copy finished" : "Copy finished with failures";
}

}  // namespace

PageBridge::PageBridge(std::weak_ptr<Application> app, std::string window_label)
    : app_(std::move(app)), window_label_(std::move(window_label)) {}

std::shared_ptr<Window> PageBridge::window() const {
  std::shared_ptr<Application> app = app_.lock();
  return app ? app->find_window(window_label_) : nullptr;
}

void PageBridge::on_page_message(std::string_view text) {
  std::optional<PageMessage> message = read_page_message(text);
  std::shared_ptr<Window> window = this->window();
  if (!message || !window) return;
  // The message is visited by non-const reference so that its strings can be moved out. There is
  // no final else: a new message type without a branch would be ignored without an error.
  std::visit(
      [&]<class Message>(Message& m) {
        if constexpr (std::is_same_v<Message, ChooseFolder>) {
          // The answer may come after the window is gone. A weak pointer lets it be dropped then,
          // and does not keep the window alive until the user has chosen.
          std::weak_ptr<Window> answer_to = window;
          window->choose_folder(std::move(m.start), [answer_to, request = m.request](std::optional<std::string> path) {
            if (auto window = answer_to.lock()) window->post_to_page(folder_chosen_message(request, path));
          });
        } else if constexpr (std::is_same_v<Message, PageTitle>) {
          window->set_title(std::move(m.text));
        } else if constexpr (std::is_same_v<Message, RunProgress>) {
          run_under_way_ = true;
          // Kept because the end of a run brings no percentage: a run that fails after 40 leaves
          // the bar at 40, marked failed.
          percent_ = m.percent;
          window->show_progress(TaskbarProgress::running, percent_);
        } else if constexpr (std::is_same_v<Message, RunEnded>) {
          run_under_way_ = false;
          switch (m.outcome) {
            case RunOutcome::done:
              window->show_progress(TaskbarProgress::none, 0);
              break;
            case RunOutcome::failed:
              window->show_progress(TaskbarProgress::failed, percent_);
              break;
            case RunOutcome::stopped:
              window->show_progress(TaskbarProgress::paused, percent_);
              break;
          }
          // The user stopped it: they are at the window.
          if (m.outcome != RunOutcome::stopped) window->notify(notification_title(m.outcome), std::move(m.summary));
        } else if constexpr (std::is_same_v<Message, Quit>) {
          // The page stops its run before it answers.
          if (close_question_open_) window->close();
        }
      },
      *message);
}

bool PageBridge::on_close_requested() {
  if (!run_under_way_) return true;
  if (std::shared_ptr<Window> window = this->window()) {
    // Stays set after the run has ended, since the page stops its run first and sends its quit
    // afterwards.
    close_question_open_ = true;
    window->post_to_page(close_requested_message());
  }
  return false;
}

void PageBridge::on_page_changed() {
  run_under_way_ = false;
  close_question_open_ = false;
}

}  // namespace trovella::shell
