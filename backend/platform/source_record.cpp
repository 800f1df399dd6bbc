/*
 * Turns a file's size and modification time into a one-line text record and back, and names the
 * side file that can hold it.
 */
#include "platform/source_record.hpp"

#include <charconv>

namespace trovella::platform {

namespace {

constexpr std::string_view kRecordPrefix = "trovella-part 1 ";

}  // namespace

std::string source_record_text(const FileIdentity& source) {
  return std::string(kRecordPrefix) + std::to_string(source.size) + " " +
         std::to_string(source.modified_ns);
}

std::optional<FileIdentity> parse_source_record(std::string_view text) {
  if (!text.starts_with(kRecordPrefix)) return std::nullopt;
  text.remove_prefix(kRecordPrefix.size());
  FileIdentity identity;
  const char* end = text.data() + text.size();
  auto [after_size, size_error] = std::from_chars(text.data(), end, identity.size);
  if (size_error != std::errc() || after_size == end || *after_size != ' ') return std::nullopt;
  // After the prefix, "700 42" gives size 700 and time 42; a missing time, or one byte after it
  // such as a newline, rejects the record.
  auto [after_time, time_error] = std::from_chars(after_size + 1, end, identity.modified_ns);
  if (time_error != std::errc() || after_time != end) return std::nullopt;
  return identity;
}

std::filesystem::path source_record_path(const std::filesystem::path& part) {
  std::filesystem::path side = part;
  // Appended to the whole name, so "a.mkv.part" gives "a.mkv.part.source".
  side += ".source";
  return side;
}

}  // namespace trovella::platform
