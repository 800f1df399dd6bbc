/*
 * Feeds the bridge JSON messages as the page would send them and compares what a recording
 * application noted down, in order. No real window is involved: the tests answer the folder
 * chooser themselves and ask the close question by calling the bridge directly.
 */
#include "lib/page_bridge.hpp"

#include "testing/recording_application.hpp"

#include <gtest/gtest.h>

namespace trovella::shell {
namespace {

using Calls = std::vector<std::string>;

class PageBridgeTest : public ::testing::Test {
 protected:
  // The label must be the one given to bridge_, or each lookup finds no window and the messages
  // are dropped.
  PageBridgeTest() { app_->create_window({.label = "main"}, {}); }

  // Declared before bridge_, which is built from it. This is the owning pointer; the bridge holds
  // only a weak one.
  std::shared_ptr<testing::RecordingApplication> app_ = std::make_shared<testing::RecordingApplication>();
  PageBridge bridge_{app_, "main"};
};

// Three runs, one for each outcome. The second ends at 40 and the third at 10, their last reported
// percentages, while the finished one clears the bar with 0.
TEST_F(PageBridgeTest, ShowsARunOutsideThePage) {
  bridge_.on_page_message(R"({"kind":"title","text":"24 % · Trovella"})");
  bridge_.on_page_message(R"({"kind":"run-progress","percent":24})");
  bridge_.on_page_message(R"({"kind":"run-ended","outcome":"done","summary":"12 copied — 18.4 GB in 2m 31s"})");
  bridge_.on_page_message(R"({"kind":"run-progress","percent":40})");
  bridge_.on_page_message(R"({"kind":"run-ended","outcome":"failed","summary":"1 copied · 1 failed"})");
  bridge_.on_page_message(R"({"kind":"run-progress","percent":10})");
  bridge_.on_page_message(R"({"kind":"run-ended","outcome":"stopped","summary":"Stopped · 1 copied"})");
  EXPECT_EQ(app_->calls(), (Calls{"set_title: 24 % · Trovella",
                                  "show_progress: running 24",
                                  "show_progress: none 0",
                                  "notify: Copy finished | 12 copied — 18.4 GB in 2m 31s",
                                  "show_progress: running 40",
                                  "show_progress: failed 40",
                                  "notify: Copy finished with failures | 1 copied · 1 failed",
                                  "show_progress: running 10",
                                  "show_progress: paused 10"}))
      << "a run the user stopped tells nobody";
}

TEST_F(PageBridgeTest, AsksThePageBeforeClosingDuringARun) {
  EXPECT_TRUE(bridge_.on_close_requested()) << "no run: closes at once";
  bridge_.on_page_message(R"({"kind":"quit"})");
  EXPECT_EQ(app_->calls(), Calls{}) << "a quit nobody asked for is not heard";

  bridge_.on_page_message(R"({"kind":"run-progress","percent":5})");
  EXPECT_FALSE(bridge_.on_close_requested());
  // Ends the run but leaves the question open, so the quit that follows closes the window.
  bridge_.on_page_message(R"({"kind":"run-ended","outcome":"stopped","summary":"Stopped"})");
  bridge_.on_page_message(R"({"kind":"quit"})");
  EXPECT_EQ(app_->calls(), (Calls{"show_progress: running 5", R"(post_to_page: {"kind":"close-requested"})",
                                  "show_progress: paused 5", "close"}));

  bridge_.on_page_message(R"({"kind":"run-progress","percent":5})");
  // Without this call the run at 5 percent would still count as under way, and the close would be
  // refused.
  bridge_.on_page_changed();
  EXPECT_TRUE(bridge_.on_close_requested()) << "the page that ran it is gone";
}

TEST_F(PageBridgeTest, AnswersTheFolderChooserWithItsRequest) {
  bridge_.on_page_message(R"({"kind":"choose-folder","request":12,"start":"/media/anna"})");
  // Answers the chooser opened by request 12; the reply must carry that number so the page can
  // match it to its question.
  app_->choose("/media/anna/USB");
  bridge_.on_page_message(R"({"kind":"choose-folder","request":13,"start":""})");
  // No folder chosen: the page still gets an answer, with a null path, and is not left waiting.
  app_->choose(std::nullopt);
  EXPECT_EQ(app_->calls(),
            (Calls{"choose_folder: /media/anna",
                   R"(post_to_page: {"kind":"folder-chosen","request":12,"path":"/media/anna/USB"})",
                   "choose_folder: ",
                   R"(post_to_page: {"kind":"folder-chosen","request":13,"path":null})"}));
}

TEST_F(PageBridgeTest, DropsWhatIsNotOfTheList) {
  bridge_.on_page_message(R"({"kind":"open","url":"file:///etc/passwd"})");
  // The kind is known, but the extra "script" member makes the whole message invalid, so not even
  // the title is set. The raw string needs the delimiter j because its text contains a parenthesis
  // followed by a quote, which would end it early.
  bridge_.on_page_message(R"j({"kind":"title","text":"x","script":"alert(1)"})j");
  EXPECT_EQ(app_->calls(), Calls{});
}

}  // namespace
}  // namespace trovella::shell
