#include "main/backend_main.hpp"

#include "config/config_store.hpp"
#include "config/earlier_settings.hpp"
#include "http/event_loop.hpp"
#include "http/server.hpp"
#include "log/log.hpp"
#include "main/command_line.hpp"
#include "main/routes.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/utf8_paths.hpp"
#include "routers/web_ui.hpp"
#include "state/app_state.hpp"

#include <boost/asio/thread_pool.hpp>
#include <fmt/format.h>

#include <optional>
#include <vector>

namespace trovella::main {

namespace {

constexpr std::size_t kWorkerThreads = 8;

// The log an earlier version kept beside the executable goes along to the
// settings folder when that has none yet: one rename, or none where it
// cannot be done (another drive), and the old log stays.
void move_earlier_log(const std::filesystem::path& exe_dir, const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (std::filesystem::equivalent(exe_dir, data_dir, ec) || std::filesystem::exists(data_dir / "app.log", ec))
    return;
  std::filesystem::rename(exe_dir / "app.log", data_dir / "app.log", ec);
}

}  // namespace

int backend_main(int argc, char** argv, std::span<const state::EmbeddedFile> ui_files) {
  platform::ignore_broken_pipes();
  platform::raise_open_file_limit();
  std::string_view program = argc > 0 ? argv[0] : "backend";
  // Read first, since it names the folder of the log; acted on only after
  // the log is open, so that the start line is written even when it is bad
  // (the log then stays beside the executable).
  std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  CommandLine command_line = parse_command_line(args);
  const auto* run_options = std::get_if<RunOptions>(&command_line);

  std::filesystem::path exe_dir, data_dir;
  try {
    exe_dir = platform::executable_path().parent_path();
    data_dir = run_options && !run_options->data_dir.empty() ? run_options->data_dir : exe_dir;
    platform::create_private_directories(data_dir);
    move_earlier_log(exe_dir, data_dir);
    log::init(data_dir / "app.log");
  } catch (const std::exception& e) {
    fmt::print(stderr, "error: cannot open the log: {}\n", e.what());
    return 1;
  }
  log::get("main")->info("Starting Trovella backend");
  try {
    config::move_earlier_settings(exe_dir, data_dir);
  } catch (const std::exception& e) {
    // The earlier file stays where it is, and the move is tried again at the
    // next start.
    log::get("main")->error("Cannot move the settings from {} to {}: {}", platform::utf8_from_path(exe_dir),
                            platform::utf8_from_path(data_dir), e.what());
  }

  config::ConfigStore config_store(data_dir / "config.json",
                                   config::SecretBox(config::SecretBox::default_key_path()));
  http::EventLoop loop(1);
  // Ends after everything below, before the loop: on Windows it holds back
  // the end of the process until the backend has stopped.
  std::optional<platform::StopRequests> stop_requests;
  // Declared after the loop, so it goes first: it waits for the copies under
  // way, which report to the loop.
  services::CopyService copy_service;
  state::AppState app{config_store, ui_files, copy_service};
  boost::asio::thread_pool pool(kWorkerThreads);
  http::Server server(loop, pool, http::Router(backend_routes(routers::has_page(ui_files))),
                      app, {.print_access_lines = true});

  if (std::holds_alternative<ShowHelp>(command_line)) {
    fmt::print("{}", usage_text(program));
    return 0;
  }
  if (auto* error = std::get_if<CommandLineError>(&command_line)) {
    fmt::print(stderr, "{}{}: error: {}\n", usage_text(program), program, error->message);
    return 2;
  }

  std::int64_t port = run_options->port;
  try {
    if (port < 0 || port > 65535) throw std::out_of_range("port must be 0-65535");
    port = server.listen(static_cast<std::uint16_t>(port));
  } catch (const boost::system::system_error& e) {
    // The code's own text; what() also names the library's source line.
    fmt::print(stderr, "error: cannot listen on 127.0.0.1:{}: {}\n", port, e.code().message());
    return 1;
  } catch (const std::exception& e) {
    fmt::print(stderr, "error: cannot listen on 127.0.0.1:{}: {}\n", port, e.what());
    return 1;
  }
  fmt::print(stderr, "Listening on http://127.0.0.1:{}\n", port);
  std::fflush(stderr);

  stop_requests.emplace(loop, [&loop] { loop.stop(); });
  loop.run();
  pool.stop();
  pool.join();
  loop.drop_pending();
  return 0;
}

}  // namespace trovella::main
