/*
 * Turns the program's arguments into one of three results: options to run with, a request for
 * help, or an error message. The parser walks the arguments once from left to right, has each name
 * matched against the known options, and takes the value from the same argument or the next. The
 * first help request or bad value ends the walk, while a repeated option overwrites the earlier
 * one.
 */
#include "main/command_line.hpp"

#include "platform/utf8_paths.hpp"
#include "records/record_reader.hpp"

namespace trovella::main {

namespace {

enum class Option { none, port, data_dir, help };

// "--port", "--data-dir", "--help" and their unique abbreviations; "-h".
Option option_named(std::string_view name) {
  if (name == "-h") return Option::help;
  // A bare "--" is refused here, since it would be a prefix of every option. The names already
  // differ in their third character, so "--p" is enough, while "--portable" is longer than
  // "--port" and matches nothing.
  if (!name.starts_with("--") || name.size() < 3) return Option::none;
  if (std::string_view("--port").starts_with(name)) return Option::port;
  if (std::string_view("--data-dir").starts_with(name)) return Option::data_dir;
  if (std::string_view("--help").starts_with(name)) return Option::help;
  return Option::none;
}

// A following argument that is another option rather than a value.
bool looks_like_option(std::string_view arg) {
  // A dash before a digit counts as a value, so "--port -5" yields -5, but "--port -h" leaves the
  // port without one.
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  RunOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto equals = arg.find('=');
    // Without '=', find gives npos and substr keeps the whole argument.
    std::string_view name = arg.substr(0, equals);
    Option option = option_named(name);
    if (option == Option::none) continue;
    if (option == Option::help) return ShowHelp{};
    const std::string_view full_name = option == Option::port ? "--port" : "--data-dir";
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
      // Advancing i consumes the value, so the loop does not read it again as an option.
      value = args[++i];
    } else {
      return CommandLineError{"argument " + std::string(full_name) + ": expected one argument"};
    }
    if (option == Option::data_dir) {
      // An empty data_dir already means "beside the executable", so an explicit empty value must
      // not pass for it.
      if (value.empty()) return CommandLineError{"argument --data-dir: expected a folder"};
      options.data_dir = platform::path_from_utf8(value);
      continue;
    }
    auto port = records::parse_integer(value);
    if (!port) return CommandLineError{"argument --port: invalid int value: '" + std::string(value) + "'"};
    options.port = *port;
  }
  return options;
}

std::string usage_text(std::string_view program) {
  // The default port is spelled out in this text, so a change to kDefaultPort needs one here too.
  return "usage: " + std::string(program) +
         " [-h] [--port PORT] [--data-dir DIR]\n"
         "\n"
         "Trovella backend: the local HTTP server of the Trovella desktop program.\n"
         "\n"
         "options:\n"
         "  -h, --help      show this help message and exit\n"
         "  --port PORT     TCP port to listen on at 127.0.0.1 (default 7842)\n"
         "  --data-dir DIR  folder of the settings (config.json) and the log (app.log)\n"
         "                  (default: the folder of this program)\n";
}

}  // namespace trovella::main
