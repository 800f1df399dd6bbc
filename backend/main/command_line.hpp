// The backend's command line: --port N and --data-dir DIR (also --port=N,
// and any unique abbreviation such as --po), -h/--help; everything else is
// ignored so that a launcher may pass more.
#ifndef TROVELLA_MAIN_COMMAND_LINE_HPP
#define TROVELLA_MAIN_COMMAND_LINE_HPP

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace trovella::main {

inline constexpr std::int64_t kDefaultPort = 7842;

struct RunOptions {
  std::int64_t port = kDefaultPort;  // any integer; binding checks the range
  // Where config.json and app.log live (the desktop program names the
  // user's settings folder); empty: beside the executable.
  std::filesystem::path data_dir;
};

struct ShowHelp {};

struct CommandLineError {
  std::string message;
};

using CommandLine = std::variant<RunOptions, ShowHelp, CommandLineError>;

// `args` excludes the program name.
CommandLine parse_command_line(std::span<const std::string_view> args);

std::string usage_text(std::string_view program);

}  // namespace trovella::main

#endif
