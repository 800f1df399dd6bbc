/*
 * Turns the text of the mount table into entries. parse_mountinfo cuts it into lines and fields_of
 * cuts these at spaces; escapes are undone after that, field by field, since a space restored
 * earlier would split a path in two.
 */
#include "platform/mountinfo_linux.hpp"

#include <charconv>

namespace trovella::platform {

namespace {

// Spaces, tabs, line feeds and backslashes in paths come as "\040" and the like.
std::string unescaped(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    unsigned value = 0;
    // Exactly three octal digits must follow: "\040" is 4 * 8 = 32, a space. Anything else, such
    // as "\777" (511, more than a byte), is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8).ptr == field.data() + i + 4 &&
        value < 256) {
      text += static_cast<char>(value);
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The views point into `line`, so they last no longer than its text.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

// Compares whole options, so "ro" is not found in "errors=remount-ro".
bool has_option(std::string_view options, std::string_view wanted) {
  for (std::size_t at = 0; at <= options.size();) {
    std::size_t end = options.find(',', at);
    if (end == std::string_view::npos) end = options.size();
    if (options.substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// id parent major:minor root mount-point options [optional fields] - type source super-options
std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string_view> fields = fields_of(text.substr(at, end - at));
    at = end + 1;
    // Optional fields start at index 6 and vary in number: with "shared:7 master:1" the "-" is at
    // 8, without any at 6. A line without "-" runs to the end and is skipped below, as is one too
    // short to hold a type and source; fields 0 to 5 therefore exist afterwards.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 2 >= fields.size()) continue;
    entries.push_back({.device = std::string(fields[2]),
                       .root = unescaped(fields[3]),
                       .mount_point = unescaped(fields[4]),
                       .fs_type = std::string(fields[separator + 1]),
                       .source = unescaped(fields[separator + 2]),
                       .read_only = has_option(fields[5], "ro")});
  }
  return entries;
}

}  // namespace trovella::platform
