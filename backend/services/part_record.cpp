#include "services/part_record.hpp"

#include "services/content_hash.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace trovella::services {

namespace {

// The form of the record: "trovella-part 1" records (size and modification
// time alone, no checkpoint) are not taken over.
constexpr std::string_view kRecordPrefix = "trovella-part 2 ";
// Every record has this length, blanks at its end, so that a new one written
// over an old one leaves nothing of it.
constexpr std::size_t kRecordLength = 160;

std::string check_of(std::string_view text) {
  ContentHash hash;
  hash.add(text);
  return fmt::format("{:016x}", hash.digest().second);
}

// Reads the number at the start of `text` and the blank after it.
template <class Number>
bool take(std::string_view& text, Number& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

}  // namespace

std::string part_record_text(const PartRecord& record) {
  const SourceIdentity& source = record.source;
  std::string text = fmt::format("{}{} {} {} {} {} {}", kRecordPrefix, source.size, source.modified_ns,
                                 source.changed_ns, source.device, source.file_id, record.checkpoint);
  text += " " + check_of(text);
  text.resize(std::max(text.size(), kRecordLength), ' ');
  return text;
}

std::optional<PartRecord> parse_part_record(std::string_view text) {
  while (text.ends_with(' ')) text.remove_suffix(1);
  std::size_t last_blank = text.rfind(' ');
  if (last_blank == std::string_view::npos || text.substr(last_blank + 1) != check_of(text.substr(0, last_blank)))
    return std::nullopt;
  std::string_view fields = text.substr(0, last_blank + 1);
  if (!fields.starts_with(kRecordPrefix)) return std::nullopt;
  fields.remove_prefix(kRecordPrefix.size());
  PartRecord record;
  SourceIdentity& source = record.source;
  if (!take(fields, source.size) || !take(fields, source.modified_ns) || !take(fields, source.changed_ns) ||
      !take(fields, source.device) || !take(fields, source.file_id) || !take(fields, record.checkpoint) ||
      !fields.empty() || record.checkpoint < 0 || record.checkpoint > source.size)
    return std::nullopt;
  return record;
}

}  // namespace trovella::services
