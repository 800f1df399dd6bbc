// Reading an XML answer as it arrives, a batch of the root element's
// children at a time: the text is cut between two children of the root, and
// each batch of whole children (a few hundred kilobytes) is parsed with
// pugixml on its own, handed on and dropped. A long list is thus never held
// whole, neither as text nor as a tree, and the parsing keeps pace with the
// reading instead of following it.
//
// What it accepts and hands on is what parsing the whole answer at once
// (pugixml, entities decoded) gives: the children of the first element at
// the top level, or a fault when the text is not XML. The text around the
// root's children (prolog, the root's tags, what follows the root) is kept
// and checked at the end. Answers in another encoding than UTF-8, with a
// document type or with a NUL before the root's children are read whole.
#ifndef TROVELLA_SERVICES_XML_CHILDREN_READER_HPP
#define TROVELLA_SERVICES_XML_CHILDREN_READER_HPP

#include "http/body_reader.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace trovella::services {

class XmlChildrenReader : public http::BodyReader {
 public:
  // Called with a node whose children are the next of the root's children,
  // in order; the node lives for the call only.
  using Each = std::function<void(const pugi::xml_node& children)>;

  // How much text a batch holds at least, where the children allow: large
  // enough that parsing a batch costs little beyond its nodes.
  static constexpr std::size_t kBatch = 256 * 1024;

  // `url` names the answer in faults; `batch` is for tests, to cut often.
  XmlChildrenReader(std::string url, Each each, std::size_t batch = kBatch);

  void write(std::string_view piece) override;
  // Throws MalformedAnswer when the text is not XML or has no root element;
  // children handed on before are then to be dropped.
  void finish() override;

 private:
  enum class Where {
    prolog,      // before the root's start tag ends: all of it is in text_
    content,     // among the root's children
    after_root,  // from the root's end tag on: all of it goes to frame_
    whole,       // read whole at the end: all of it is in text_
  };
  // What the lexer is in among the root's children.
  enum class Token { text, start_tag, quoted, end_tag, comment, cdata, instruction };

  // Moves the lexer over text_ from scanned_ as far as it can.
  void scan();
  // The root's start tag ends before `end` of text_; `empty` when it is "/>".
  void begin_root(std::size_t end, bool empty);
  // The root's end tag begins at `at` of text_.
  void end_root(std::size_t at);
  void read_whole();
  // Parses the children before `end` of text_, hands them on and drops them.
  void parse_batch(std::size_t end);
  void parse(char* text, std::size_t size, unsigned options, pugi::xml_encoding encoding);
  [[noreturn]] void malformed(std::string_view what) const;

  std::string url_;
  Each each_;
  std::size_t batch_;
  Where where_ = Where::prolog;
  Token token_ = Token::text;
  char quote_ = 0;
  std::size_t depth_ = 0;     // of the lexer below the root's children
  std::string text_;          // not parsed yet
  std::size_t scanned_ = 0;   // of text_, by the lexer
  std::size_t boundary_ = 0;  // of text_: after the last whole child
  std::string frame_;         // the prolog, the root's start tag, and from its end tag on
  bool cut_short_ = false;    // a NUL ended the text
  char last_ = 0;             // the last byte received
  pugi::xml_document document_;
};

}  // namespace trovella::services

#endif
