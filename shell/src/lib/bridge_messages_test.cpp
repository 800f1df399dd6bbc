/*
 * Checks the reading and writing of messages through the three public functions alone. Accepted
 * messages are read back member by member, refused ones share a single table, and written ones are
 * parsed again before they are compared.
 */
#include "lib/bridge_messages.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace trovella::shell {
namespace {

TEST(BridgeMessages, ReadsEachKindOfTheList) {
  auto choose = read_page_message(R"({"kind":"choose-folder","request":7,"start":"/media/anna/USB Stick"})");
  // ASSERT ends the test here on a mismatch; std::get would otherwise throw on the wrong
  // alternative.
  ASSERT_TRUE(choose && std::holds_alternative<ChooseFolder>(*choose));
  EXPECT_EQ(std::get<ChooseFolder>(*choose).request, 7);
  EXPECT_EQ(std::get<ChooseFolder>(*choose).start, "/media/anna/USB Stick");

  // "kind" comes second here, as the order of members must not matter, and "·" shows that text
  // beyond ASCII passes the control character check.
  auto title = read_page_message(R"({"text":"24 % · Trovella","kind":"title"})");
  ASSERT_TRUE(title && std::holds_alternative<PageTitle>(*title));
  EXPECT_EQ(std::get<PageTitle>(*title).text, "24 % · Trovella");

  auto progress = read_page_message(R"({"kind":"run-progress","percent":24.5})");
  ASSERT_TRUE(progress && std::holds_alternative<RunProgress>(*progress));
  // An exact comparison holds, because 24.5 has an exact binary form.
  EXPECT_EQ(std::get<RunProgress>(*progress).percent, 24.5);

  auto ended = read_page_message(R"({"kind":"run-ended","outcome":"failed","summary":"12 copied · 1 failed"})");
  ASSERT_TRUE(ended && std::holds_alternative<RunEnded>(*ended));
  EXPECT_EQ(std::get<RunEnded>(*ended).outcome, RunOutcome::failed);
  EXPECT_EQ(std::get<RunEnded>(*ended).summary, "12 copied · 1 failed");

  auto quit = read_page_message(R"({"kind":"quit"})");
  EXPECT_TRUE(quit && std::holds_alternative<Quit>(*quit));
}

TEST(BridgeMessages, RefusesWhatIsNotExactlyOneOfTheList) {
  // Longer than the 16,384 bytes a whole message may have, so the title made of it is refused
  // before parsing. The path of 5,000 letters below stays under that limit and is stopped by its
  // own, 4,096.
  const std::string too_long(20'000, 'a');
  for (std::string text : {
           std::string("not json"),
           std::string(R"(["kind","quit"])"),
           std::string(R"({"kind":"open-url","url":"https://example.com"})"),
           std::string(R"({"kind":"run","command":"rm -rf ~"})"),
           std::string(R"({"Kind":"quit"})"),
           std::string(R"({"kind":"quit","also":1})"),
           std::string(R"({"kind":"choose-folder","request":7})"),
           std::string(R"({"kind":"choose-folder","request":-1,"start":"/"})"),
           std::string(R"({"kind":"choose-folder","request":2147483648,"start":"/"})"),
           std::string(R"({"kind":"choose-folder","request":1.5,"start":"/"})"),
           std::string(R"({"kind":"choose-folder","request":"7","start":"/"})"),
           std::string(R"({"kind":"choose-folder","request":7,"start":"/a\u0000b"})"),
           R"({"kind":"choose-folder","request":7,"start":")" + std::string(5000, 'a') + R"("})",
           std::string(R"({"kind":"title","text":"line\nbreak"})"),
           std::string(R"({"kind":"title","text":null})"),
           std::string(R"({"kind":"run-progress","percent":101})"),
           std::string(R"({"kind":"run-progress","percent":-0.5})"),
           std::string(R"({"kind":"run-progress","percent":"50"})"),
           std::string(R"({"kind":"run-ended","outcome":"exploded","summary":""})"),
           std::string(R"({"kind":"run-ended","outcome":"done"})"),
           std::string("{\"kind\":\"title\",\"text\":\"\xff\"}"),
           R"({"kind":"title","text":")" + too_long + R"("})",
       })
    EXPECT_FALSE(read_page_message(text)) << text.substr(0, 120);
}

TEST(BridgeMessages, WritesTheWindowsMessagesAsJson) {
  // Both sides are compared as parsed values, so spacing, member order and the way quotes are
  // escaped play no part.
  EXPECT_EQ(boost::json::parse(folder_chosen_message(3, "/media/anna/\"Ü\"")),
            boost::json::parse(R"({"kind":"folder-chosen","request":3,"path":"/media/anna/\"Ü\""})"));
  // Without a path the member must still be there as null, not left out.
  EXPECT_EQ(boost::json::parse(folder_chosen_message(4, std::nullopt)),
            boost::json::parse(R"({"kind":"folder-chosen","request":4,"path":null})"));
  EXPECT_EQ(boost::json::parse(close_requested_message()), boost::json::parse(R"({"kind":"close-requested"})"));
}

}  // namespace
}  // namespace trovella::shell
