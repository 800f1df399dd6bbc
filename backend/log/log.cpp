#include "log/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace trovella::log {

namespace {

// Level names as the log shows them: DEBUG, INFO, WARNING, ERROR, CRITICAL.
class LevelName final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name = text(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelName>();
  }

 private:
  static std::string_view text(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::trace:
      case spdlog::level::debug: return "DEBUG";
      case spdlog::level::info: return "INFO";
      case spdlog::level::warn: return "WARNING";
      case spdlog::level::err: return "ERROR";
      default: return "CRITICAL";
    }
  }
};

// The message with its control characters escaped, so that a line of the log
// is always one line and never carries a raw NUL or terminal command: "\n",
// "\r" and "\t", "\xNN" for the other C0 characters and DEL, "\u00NN" for
// the C1 characters (two bytes in UTF-8). Everything else stays as it is.
class EscapedMessage final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view text(msg.payload.data(), msg.payload.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
        fmt::format_to(std::back_inserter(dest), "\\u{:04x}", next);
        ++i;
      } else if (byte == '\n') {
        dest.append(std::string_view("\\n"));
      } else if (byte == '\r') {
        dest.append(std::string_view("\\r"));
      } else if (byte == '\t') {
        dest.append(std::string_view("\\t"));
      } else if (byte < 0x20 || byte == 0x7F) {
        fmt::format_to(std::back_inserter(dest), "\\x{:02x}", byte);
      } else {
        dest.push_back(text[i]);
      }
    }
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<EscapedMessage>();
  }
};

std::unique_ptr<spdlog::formatter> line_format() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelName>('*').add_flag<EscapedMessage>('&').set_pattern(
      "%Y-%m-%d %H:%M:%S,%e [%*] %n: %&");
  return formatter;
}

// Every logger writes to this one sink, which fans out to the file, standard
// error and whatever sinks tests add.
std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out() {
  static auto sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
  return sink;
}

}  // namespace

void init(const std::filesystem::path& log_path) {
  // The file name in the system's own form (UTF-16 on Windows), whatever
  // folder the backend runs from.
  auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_path.native(), false);
  add_sink(file);
  add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  sink->set_formatter(line_format());
  fan_out()->add_sink(std::move(sink));
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  fan_out()->remove_sink(sink);
}

std::shared_ptr<spdlog::logger> get(const std::string& name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, fan_out());
  logger->set_level(spdlog::level::debug);
  logger->flush_on(spdlog::level::debug);
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace trovella::log
