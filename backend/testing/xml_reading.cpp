/*
 * Reads XML in pieces and as a whole, and turns the root's element children into strings that can
 * be compared. Both ways print through add_children(), so the printing is the same for both.
 */
#include "testing/xml_reading.hpp"

#include "services/answer_reader.hpp"
#include "services/xml_children_reader.hpp"

#include <pugixml.hpp>

#include <sstream>

namespace trovella::testing {

namespace {

void add_children(const pugi::xml_node& parent, std::vector<std::string>& children) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element) continue;
    std::ostringstream printed;
    // Raw format adds no indentation or line breaks of its own.
    child.print(printed, "", pugi::format_raw);
    children.push_back(printed.str());
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const XmlReading& reading) {
  out << (reading.malformed ? "malformed" : "XML") << " {";
  for (const std::string& child : reading.children) out << "\n  " << child;
  return out << "}";
}

XmlReading read_in_pieces(const std::vector<std::string_view>& pieces, std::size_t batch) {
  XmlReading reading;
  services::XmlChildrenReader reader(
      "http://upstream/list", [&](const pugi::xml_node& children) { add_children(children, reading.children); },
      batch);
  try {
    for (std::string_view piece : pieces) reader.write(piece);
    reader.finish();
  } catch (const services::MalformedAnswer&) {
    // Batches before the error may already have added children; a fresh result drops them, to
    // equal what read_at_once() gives for malformed text.
    return {true, {}};
  }
  return reading;
}

XmlReading read_at_once(std::string_view text) {
  // Parsing in place changes the buffer and leaves the document pointing into it, so it needs a
  // writable copy that outlives `document`.
  std::string buffer(text);
  pugi::xml_document document;
  if (!document.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_escapes)) return {true, {}};
  XmlReading reading;
  add_children(document.document_element(), reading.children);
  return reading;
}

}  // namespace trovella::testing
