/*
 * Checks the command line parser with a table of argument lists, each reduced to a short text that
 * can be compared with the expected one. A last check looks inside an error message, which the
 * table does not compare.
 */
#include "main/command_line.hpp"

#include "platform/utf8_paths.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace trovella::main {
namespace {

TEST(CommandLine, Forms) {
  struct Case {
    std::vector<std::string_view> args;
    std::string outcome;  // "port N" (and " in DIR"), "help" or "error"
  };
  // The rows cover both ways of giving a value, abbreviations, repeats, ignored arguments and
  // refused values. With "--port 1 --port 2" the last one wins, and "--help" ahead of "--port abc"
  // gives help because parsing stops there.
  const Case cases[] = {
      {{}, "port 7842"},
      {{"--port", "9000", "--foo", "bar"}, "port 9000"},
      {{"--port=9001"}, "port 9001"},
      {{"--po", "9002"}, "port 9002"},
      {{"--port", " 9003 "}, "port 9003"},
      {{"--port", "1", "--port", "2"}, "port 2"},
      {{"extra", "-x", "--portable"}, "port 7842"},
      {{"-h"}, "help"},
      {{"--help", "--port", "abc"}, "help"},
      {{"--port", "abc"}, "error"},
      {{"--port="}, "error"},
      {{"--port", "80.5"}, "error"},
      {{"--port"}, "error"},
      {{"--port", "-h"}, "error"},
      {{"--data-dir", "/home/zoë/.config/trovella", "--port", "9004"}, "port 9004 in /home/zoë/.config/trovella"},
      {{"--data-dir=/a b", "--data", "/c"}, "port 7842 in /c"},
      {{"--data-dir"}, "error"},
      {{"--data-dir="}, "error"},
      {{"--data-dir", "--port", "1"}, "error"},
  };
  for (const Case& c : cases) {
    CommandLine parsed = parse_command_line(c.args);
    // Flattens whichever alternative the variant holds into the notation of the table; the folder
    // is added only when one was given.
    std::string outcome = std::visit(
        [](const auto& v) -> std::string {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, RunOptions>)
            return "port " + std::to_string(v.port) +
                   (v.data_dir.empty() ? "" : " in " + platform::utf8_from_path(v.data_dir));
          else if constexpr (std::is_same_v<T, ShowHelp>) return "help";
          else return "error";
        },
        parsed);
    // The arguments joined by spaces identify the failing row in the test output.
    std::string joined;
    for (auto arg : c.args) joined += std::string(arg) + " ";
    EXPECT_EQ(outcome, c.outcome) << joined;
  }
  // std::get throws if parsing gave another alternative, which fails the test as well.
  auto error = std::get<CommandLineError>(parse_command_line(std::vector<std::string_view>{"--port", "abc"}));
  EXPECT_NE(error.message.find("'abc'"), std::string::npos) << "the message names the bad value";
}

}  // namespace
}  // namespace trovella::main
