/*
 * Writes a record as text, reads it back, and then feeds the parser texts that must give nothing.
 * The round trip and the equal-length check come first, since the damaged texts below are cut from
 * that same good text.
 */
#include "services/part_record.hpp"

#include <gtest/gtest.h>

namespace trovella::services {
namespace {

// Only a whole record of the present form is one: any doubt about it is no
// record, and the copy starts over.
TEST(PartRecord, OnlyAWholeRecordOfThePresentFormReads) {
  const PartRecord record{.source = {.size = 4'300'000'000, .modified_ns = 1'700'000'000'123'456'789,
                                     .changed_ns = 1'700'000'001'000'000'000, .device = 2049,
                                     .file_id = 18'446'744'073'709'551'615u},
                          .checkpoint = 1'073'741'824};
  const std::string text = part_record_text(record);
  EXPECT_EQ(parse_part_record(text), record);
  // A record with a single one-digit field is as long as one with 19- and 20-digit values, so the
  // length cannot depend on the numbers.
  EXPECT_EQ(text.size(), part_record_text({.source = {.size = 1}}).size()) << "every record has one length";

  // The checkpoint becomes 2073741824, still below the source size of 4300000000, so comparing it
  // with the size would not reject this text.
  std::string spoiled = text;
  spoiled[text.find("1073741824")] = '2';
  std::string torn = text.substr(0, 40);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a byte changed", spoiled},
      {"cut short by a cut", torn},
      {"empty", ""},
      {"the form before checkpoints", "trovella-part 1 4300000000 1700000000123456789"},
      {"a checkpoint past the source", part_record_text({.source = {.size = 10}, .checkpoint = 11})},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_part_record(c.text), std::nullopt) << c.what;
}

}  // namespace
}  // namespace trovella::services
