// The backend's log: one line per record, "2025-01-31 18:04:05,123 [INFO]
// main: text", written to app.log and to standard error. Control characters
// in the text are escaped ("\n", "\x00"), so that a record is always one
// line of printable text. Loggers may be used from any thread; each record is
// written whole.
#ifndef TROVELLA_LOG_LOG_HPP
#define TROVELLA_LOG_LOG_HPP

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <filesystem>
#include <memory>
#include <string>

namespace trovella::log {

// Opens `log_path` for appending (created when missing, never truncated) and
// sends every record at DEBUG or above there and to standard error.
// Throws spdlog::spdlog_ex when the file cannot be opened.
void init(const std::filesystem::path& log_path);

// Adds a sink that receives every record, formatted like the file's lines
// (tests use it to read what was logged).
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// The logger of that name, created on first use.
std::shared_ptr<spdlog::logger> get(const std::string& name);

}  // namespace trovella::log

#endif
