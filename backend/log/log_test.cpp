#include "log/log.hpp"

#include "testing/test_backend.hpp"

#include <gtest/gtest.h>

namespace trovella::log {
namespace {

// Text from outside (labels, paths) reaches the log as it is, but never a
// control character: a record stays one line that a terminal shows plainly.
TEST(Log, EscapesControlCharactersInEveryLine) {
  testing::LogCapture capture;
  using namespace std::string_literals;
  get("queue")->info("a\0b\nc\rd\te\x1b[31mf\x7fg\xc2\x85h\xc2\xa0i \\ é"s);
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(
      " [INFO] queue: a\\x00b\\nc\\rd\\te\\x1b[31mf\\x7fg\\u0085h\xc2\xa0i \\ é"))
      << lines[0];
}

}  // namespace
}  // namespace trovella::log
