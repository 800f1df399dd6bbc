// sample-servers: a sample Radarr, Sonarr and Plex on 127.0.0.1 for the demo
// and for benchmarks, until stopped with Ctrl-C or SIGTERM.
#include "sample_servers/sample_servers.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <random>

namespace {

using trovella::sample::SampleServers;
using trovella::sample::SampleServersOptions;

constexpr std::string_view kUsage = R"(usage: sample-servers [options]
  --movies N            movies in the sample library (default 40)
  --series N            series in the sample library (default 12)
  --seed N              seed of the sample library (default 1)
  --watched-episodes N  at least N watched episodes in Plex's history: series get
                        further seasons, watched through (default: as the seed gives)
  --radarr-port N       port of the sample Radarr (default: a free one)
  --sonarr-port N       port of the sample Sonarr (default: a free one)
  --plex-port N         port of the sample Plex (default: a free one)
  --api-key KEY         API key of Radarr and Sonarr (default: random)
  --plex-token TOKEN    Plex token (default: random)
  --files DIR           write the library's video files below DIR (DIR/movies, DIR/tv)
  --backend-config FILE write a Trovella config.json for these servers, mapping the
                        servers' paths to the files below --files
  --destination DIR     destination folders in that config: DIR/Movies and DIR/TV
)";

// An empty string means that the option was not given: main then writes no files or no config, and
// write_backend_config leaves the paths that depend on it empty.
struct Options {
  SampleServersOptions servers;
  std::string files;
  std::string backend_config;
  std::string destination;
};

// Two hex digits per byte, so 16 bytes give 32 characters. The mask keeps the low 8 bits of each
// draw; without it a larger value would print more than two digits.
std::string random_hex(std::size_t bytes) {
  std::random_device device;
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i) hex += fmt::format("{:02x}", device() & 0xFF);
  return hex;
}

// Accepts `text` only when all of it is a number that fits `Number`. "12x" fails because
// from_chars stops before the x, "70000" fails for a 16-bit port as out of range, and "-1" fails
// for the unsigned types used here.
template <class Number>
Number number(std::string_view name, std::string_view text) {
  Number value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(fmt::format("{} needs a number, not '{}'", name, text));
  return value;
}

// Reads the options in pairs of name and value; when one is repeated, the last wins. Bad input
// throws std::invalid_argument, which main answers with the usage text. The folders are made
// absolute, so the config written from them holds whatever directory its reader runs in.
Options parse(int argc, char** argv) {
  Options options;
  // Random defaults come first, so that --api-key and --plex-token simply overwrite them: 32 and
  // 20 hex digits.
  options.servers.api_key = random_hex(16);
  options.servers.plex_token = random_hex(10);
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    // Checked before the test for a value, since help takes none.
    if (name == "-h" || name == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) throw std::invalid_argument(fmt::format("{} needs a value", name));
    // Steps over the value, so the loop goes on with the next name. Whatever follows a name is its
    // value, even when it starts with dashes.
    std::string_view value = argv[++i];
    auto& library = options.servers.library;
    if (name == "--movies") library.movies = number<std::size_t>(name, value);
    else if (name == "--series") library.series = number<std::size_t>(name, value);
    else if (name == "--seed") library.seed = number<std::uint64_t>(name, value);
    else if (name == "--watched-episodes") library.watched_episodes = number<std::size_t>(name, value);
    else if (name == "--radarr-port") options.servers.radarr_port = number<std::uint16_t>(name, value);
    else if (name == "--sonarr-port") options.servers.sonarr_port = number<std::uint16_t>(name, value);
    else if (name == "--plex-port") options.servers.plex_port = number<std::uint16_t>(name, value);
    else if (name == "--api-key") options.servers.api_key = value;
    else if (name == "--plex-token") options.servers.plex_token = value;
    else if (name == "--files") options.files = std::filesystem::absolute(value).string();
    else if (name == "--backend-config") options.backend_config = value;
    else if (name == "--destination") options.destination = std::filesystem::absolute(value).string();
    else throw std::invalid_argument(fmt::format("unknown option {}", name));
  }
  return options;
}

// The settings of a backend that uses these servers, with the keys in clear
// (the backend protects them when it next saves).
void write_backend_config(const Options& options, SampleServers& servers) {
  namespace json = boost::json;
  // The remote prefixes below come from the library that the servers answer from, so they match
  // the paths in those answers.
  const auto& library = servers.library().options;
  // Radarr and Sonarr share one API key. The port is asked of the server and not taken from the
  // options, where it may have been left open.
  auto api_server = [&](trovella::sample::SampleServer& server) {
    return json::object{{"host", "127.0.0.1"}, {"port", server.port()},
                        {"api_key", options.servers.api_key}, {"base_url", ""}};
  };
  // A folder that was not given stays an empty string; joining it regardless would give "/Movies"
  // at the root of the file system. With --files /tmp/x, a path below movies_root maps to the same
  // path below /tmp/x/movies.
  json::object config{
      {"plex", {{"host", "127.0.0.1"}, {"port", servers.plex().port()}, {"token", options.servers.plex_token}}},
      {"sonarr", api_server(servers.sonarr())},
      {"radarr", api_server(servers.radarr())},
      {"storage",
       {{"movies_path", options.destination.empty() ? "" : options.destination + "/Movies"},
        {"tv_path", options.destination.empty() ? "" : options.destination + "/TV"},
        {"preserve_structure", true},
        {"skip_existing", true},
        {"hide_watched_default", true},
        {"radarr_remote_prefix", library.movies_root},
        {"radarr_local_prefix", options.files.empty() ? "" : options.files + "/movies"},
        {"sonarr_remote_prefix", library.tv_root},
        {"sonarr_local_prefix", options.files.empty() ? "" : options.files + "/tv"}}},
  };
  std::filesystem::path path = options.backend_config;
  // A bare file name has no parent path, and then there is no folder to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::trunc);
  out << json::serialize(config);
  // Closing flushes the buffer, so the check after it also catches a write that fails only then,
  // as on a full disk. A failed open ends up at the same check.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options = parse(argc, argv);
    // Built before the config is written, because the config needs the servers' ports, and kept in
    // scope until the wait below is over.
    SampleServers servers(options.servers);
    // Files and config are written before "Ready" is printed, so a script that waits for that line
    // finds them complete.
    if (!options.files.empty()) servers.library().write_files(options.files);
    if (!options.backend_config.empty()) write_backend_config(options, servers);

    const auto& library = servers.library();
    fmt::print("Radarr  {}\nSonarr  {}\nPlex    {}\n", servers.radarr().address(),
               servers.sonarr().address(), servers.plex().address());
    fmt::print("Library: {} movies, {} series (seed {}){}\n", library.movies.size(),
               library.series.size(), library.options.seed,
               options.files.empty() ? "" : ", files in " + options.files);
    fmt::print("Ready\n");
    // Output to a pipe is held in a buffer, and the wait below would keep "Ready" from its reader.
    std::fflush(stdout);

    boost::asio::io_context signals_loop;
    boost::asio::signal_set stop(signals_loop, SIGINT, SIGTERM);
    // The handler has nothing to do: the pending wait alone keeps run() from returning. Once a
    // signal arrives there is no work left, run() returns, and main leaves normally, so
    // destructors run.
    stop.async_wait([](const boost::system::error_code&, int) {});
    signals_loop.run();
    return 0;
  } catch (const std::invalid_argument& e) {
    // This handler must stand before the one for std::exception, the base class, which would
    // otherwise take these errors too. Status 2 marks wrong usage.
    fmt::print(stderr, "{}sample-servers: error: {}\n", kUsage, e.what());
    return 2;
  } catch (const std::exception& e) {
    // Failures other than wrong usage, such as a config that cannot be written: no usage text, and
    // status 1.
    fmt::print(stderr, "sample-servers: error: {}\n", e.what());
    return 1;
  }
}
