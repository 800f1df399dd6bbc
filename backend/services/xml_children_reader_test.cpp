/*
 * Checks that a text read in pieces gives the same children, or the same failure, as read at once,
 * wherever the pieces are cut and however small the batches are. One test runs a table of short
 * texts through many cuts. The other feeds a long list in blocks and counts the calls, which shows
 * that it is handed on in parts.
 */
#include "services/xml_children_reader.hpp"

#include "testing/xml_reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {
namespace {

using testing::read_at_once;
using testing::read_in_pieces;
using namespace std::string_literals;

// Batches of every size that matters: one child each, and the real one.
constexpr std::size_t kBatches[] = {1, XmlChildrenReader::kBatch};

TEST(XmlChildrenReaderTest, ReadsCutAnywhereAsTheWholeText) {
  struct Case {
    std::string name;
    std::string text;
    bool malformed;
    // A malformed case has 0 here even when whole children come before the fault, as the reading
    // at once keeps none.
    std::size_t children;  // of the root, elements only
  };
  // Texts that hold a NUL need the s suffix: as plain literals they would end at the NUL when
  // turned into a std::string, and the case would test nothing.
  const Case cases[] = {
      {"a list as Plex writes it",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MediaContainer size=\"2\">\n"
       "<Video ratingKey=\"1\" title=\"A &amp; B &lt;3&#33;\" viewCount=\"1\"><Guid id=\"tmdb://603\"/></Video>\n"
       "<Video ratingKey=\"2\" guid=\"com.plexapp.agents.imdb://tt1?lang=en\"/>\n</MediaContainer>\n",
       false, 2},
      {"quotes and '>' in attribute values", R"(<R a=">"><V b='x>"y/' c="'/>"/><V d=">" /></R>)", false, 2},
      {"comments, CDATA and instructions hide what looks like tags",
       "<!-- <X> --><?pi <X>?><R><!-- </R> <V/> --><V><![CDATA[</V></R>]]></V><?pi </R>?>text > &amp;<V/></R><!--e-->",
       false, 2},
      {"nested children of the same name", "<R><V><V><V/></V></V><W></W><V/></R>", false, 3},
      {"white space inside tags", "<R\n><V\n a = \"1\"\t/><V ></V\n></R >", false, 2},
      {"an empty root", "<R/>", false, 0},
      {"a root without children", "<R></R>", false, 0},
      {"a byte order mark", "\xEF\xBB\xBF<R><V/></R>", false, 1},
      {"text and a second element around the root", "junk<R><V/></R>more<X><V/></X>", false, 1},
      {"a document type", "<!DOCTYPE R [<!ENTITY e \"x\">]><R><V/></R>", false, 1},
      {"Latin-1, as its declaration says",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><V t=\"\xE9\"/></R>", false, 1},
      {"a NUL after the root ends the text", "<R><V/></R>\0<junk"s, false, 1},
      {"a NUL in the root's end tag before a last '>'", "<R><V/></R\0>"s, false, 1},
      {"a NUL among the children", "<R><V/>\0</R>"s, true, 0},
      {"empty", "", true, 0},
      {"no element", "<!-- only --> text", true, 0},
      {"the root cut short", "<R><V/>", true, 0},
      {"a child cut short", "<R><V a=\"1", true, 0},
      {"the root's end tag cut short", "<R><V/></R", true, 0},
      {"a comment cut short", "<R><V/><!-- </R>", true, 0},
      {"mismatched end tags", "<R><V></W></R>", true, 0},
      {"a child closed by the root's end tag", "<R><V></R>", true, 0},
      {"the root closed by another name", "<R><V/></S>", true, 0},
      {"a stray end tag after the root", "<R><V/></R></X>", true, 0},
      {"a document type inside the root", "<R><V/><!DOCTYPE x></R>", true, 0},
      {"markup that is neither comment nor CDATA", "<R><V/><!-x--></R>", true, 0},
      {"an unquoted attribute", "<R><V a=1/></R>", true, 0},
      {"an attribute in the root's start tag", "<R a=1><V/></R>", true, 0},
      {"a bad start tag after whole children", "<R><V/><V/><V/><1/></R>", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::XmlReading whole = read_at_once(c.text);
    // The reading at once is held to the case first, so that the comparisons below cannot pass on
    // two readings that are wrong alike.
    ASSERT_EQ(whole.malformed, c.malformed) << "pugixml reads the whole text otherwise than the case says";
    ASSERT_EQ(whole.children.size(), c.children);
    // With batch 1, a write that completes a child hands it on at once. No text here comes near
    // 256 KiB, so with the real size the children wait for the root's end tag.
    for (std::size_t batch : kBatches) {
      SCOPED_TRACE("batch " + std::to_string(batch));
      std::string_view text = c.text;
      EXPECT_EQ(read_in_pieces({text}, batch), whole);
      // Cut 0 and the last cut leave one piece empty, which write() ignores. The cuts between
      // split each token once, such as "<!" from "--".
      for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(read_in_pieces({text.substr(0, cut), text.substr(cut)}, batch), whole) << "cut at " << cut;
      std::vector<std::string_view> bytes;
      // Here the lexer must stop and resume inside every token: "<![CDATA[" is settled only when
      // its ninth byte is in.
      for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
      EXPECT_EQ(read_in_pieces(bytes, batch), whole) << "a byte at a time";
    }
  }
}

TEST(XmlChildrenReaderTest, HandsOnALongListInBatches) {
  std::string text = "<MediaContainer>";
  for (int i = 0; i < 40000; ++i)
    text += "<Video ratingKey=\"" + std::to_string(i) + "\" title=\"a &gt; b\"><Guid id=\"x\"/></Video>\n";
  text += "</MediaContainer>";
  // Both counters outlive the calls, so the keys are checked to run on from one batch to the next
  // without a gap or a repeat.
  std::size_t calls = 0, videos = 0;
  XmlChildrenReader reader("http://upstream/list", [&](const pugi::xml_node& children) {
    ++calls;
    // A failed ASSERT leaves this call only. The videos it skips are then missing from the total
    // below.
    for (pugi::xml_node video : children.children("Video"))
      ASSERT_EQ(video.attribute("ratingKey").as_int(), static_cast<int>(videos++));
  });
  // The blocks end wherever 65536 bytes fall, often inside a tag; substr() shortens the last one.
  for (std::size_t at = 0; at < text.size(); at += 65536) reader.write(std::string_view(text).substr(at, 65536));
  reader.finish();
  EXPECT_EQ(videos, 40000u);
  // The text is about 2.6 million bytes, 9 whole batches, so at least 5 calls are asked for. Half
  // is enough because a batch is cut only after a block is scanned, and so can run past its least
  // size.
  EXPECT_GT(calls, text.size() / XmlChildrenReader::kBatch / 2) << "never the whole list at once";
}

}  // namespace
}  // namespace trovella::services
