// The piecewise reader of the XML lists Plex answers, fed the text in random
// cuts.
//
// Input: as cut_input.hpp lays it out; a seed is a zero byte and an XML
// text. The lowest flag bit has the reader cut after every child instead of
// after a few hundred kilobytes.
// Checks: the cut text gives the same children of the root, and a fault
// exactly when, as pugixml reading the whole text at once gives.
#include "fuzz/answer_checks.hpp"
#include "fuzz/cut_input.hpp"

#include "services/xml_children_reader.hpp"
#include "testing/xml_reading.hpp"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella;
  auto input = fuzz::cut_input(data, size);
  if (!input) return 0;
  std::size_t batch = (input->flags & 1) ? 1 : services::XmlChildrenReader::kBatch;
  testing::XmlReading whole = testing::read_at_once(input->text);
  testing::XmlReading cut = testing::read_in_pieces(input->pieces, batch);
  if (cut != whole) {
    std::ostringstream what;
    what << "a cut answer reads otherwise than the whole:\nwhole: " << whole << "\ncut: " << cut;
    fuzz::fail(what.str(), input->text);
  }
  return 0;
}
