// What an XML answer's root element holds, read as the Plex client reads it
// (in pieces) and as pugixml reads a whole text at once: for the tests and
// fuzzing of the piecewise reader, which must agree with the whole.
#ifndef TROVELLA_TESTING_XML_READING_HPP
#define TROVELLA_TESTING_XML_READING_HPP

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::testing {

struct XmlReading {
  bool malformed = false;
  std::vector<std::string> children;  // the root's element children, printed; none when malformed

  bool operator==(const XmlReading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const XmlReading& reading);

// Through services::XmlChildrenReader, batches of at least `batch` bytes.
XmlReading read_in_pieces(const std::vector<std::string_view>& pieces, std::size_t batch);
// The whole text parsed at once.
XmlReading read_at_once(std::string_view text);

}  // namespace trovella::testing

#endif
