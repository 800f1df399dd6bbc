/*
 * Turns text from the page into one typed message or nothing, and writes the window's own messages
 * as JSON. Incoming text passes a length check, strict parsing and a check that it is an object;
 * read_object then picks a branch by "kind" and lets a reader check each member. A failure at any
 * step gives an empty optional, so a caller never gets a half-read message. Nothing is kept
 * between calls.
 */
#include "lib/bridge_messages.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace trovella::shell {

namespace json = boost::json;

namespace {

// Far above what any message of the list needs.
constexpr std::size_t kLongestMessage = 16 * 1024;
constexpr std::size_t kLongestPath = 4096;
// Counted in bytes, not characters: of a letter that takes two bytes in UTF-8, 256 fit.
constexpr std::size_t kLongestText = 512;
constexpr std::int64_t kLargestRequest = 0x7fff'ffff;

// The object's members are exactly `names` (its "kind" among them).
bool has_exactly(const json::object& message, std::initializer_list<std::string_view> names) {
  // Equal sizes rule out extra members once every name is found. The member readers rely on this
  // check, since at() throws for a missing name.
  return message.size() == names.size() &&
         std::all_of(names.begin(), names.end(), [&](std::string_view name) { return message.contains(name); });
}

// A string of at most `longest` bytes without control characters.
std::optional<std::string> text_member(const json::object& message, std::string_view name, std::size_t longest) {
  const json::string* text = message.at(name).if_string();
  if (!text || text->size() > longest) return std::nullopt;
  // Without the cast, where char is signed, the bytes of a letter such as "Ü" would be negative
  // and count as control characters.
  if (std::any_of(text->begin(), text->end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return std::nullopt;
  return std::string(*text);
}

std::optional<std::int64_t> request_member(const json::object& message) {
  const json::value& value = message.at("request");
  // Stays -1 for a string or a fraction such as 1.5, so the range check below refuses those too.
  std::int64_t request = -1;
  if (value.is_int64()) request = value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(kLargestRequest))
    request = static_cast<std::int64_t>(value.get_uint64());
  if (request < 0 || request > kLargestRequest) return std::nullopt;
  return request;
}

std::optional<double> percent_member(const json::object& message) {
  const json::value& value = message.at("percent");
  if (!value.is_number()) return std::nullopt;
  double percent = value.to_number<double>();
  // NaN would pass both comparisons, hence the check for a finite number. 0 and 100 themselves are
  // accepted.
  if (!std::isfinite(percent) || percent < 0 || percent > 100) return std::nullopt;
  return percent;
}

std::optional<RunOutcome> outcome_member(const json::object& message) {
  const json::string* outcome = message.at("outcome").if_string();
  if (!outcome) return std::nullopt;
  if (*outcome == "done") return RunOutcome::done;
  if (*outcome == "failed") return RunOutcome::failed;
  if (*outcome == "stopped") return RunOutcome::stopped;
  return std::nullopt;
}

std::optional<PageMessage> read_object(const json::object& message) {
  const json::value* kind_value = message.if_contains("kind");
  const json::string* kind = kind_value ? kind_value->if_string() : nullptr;
  if (!kind) return std::nullopt;
  if (*kind == "choose-folder" && has_exactly(message, {"kind", "request", "start"})) {
    auto request = request_member(message);
    auto start = text_member(message, "start", kLongestPath);
    if (request && start) return ChooseFolder{*request, std::move(*start)};
  } else if (*kind == "title" && has_exactly(message, {"kind", "text"})) {
    if (auto text = text_member(message, "text", kLongestText)) return PageTitle{std::move(*text)};
  } else if (*kind == "run-progress" && has_exactly(message, {"kind", "percent"})) {
    if (auto percent = percent_member(message)) return RunProgress{*percent};
  } else if (*kind == "run-ended" && has_exactly(message, {"kind", "outcome", "summary"})) {
    auto outcome = outcome_member(message);
    auto summary = text_member(message, "summary", kLongestText);
    if (outcome && summary) return RunEnded{*outcome, std::move(*summary)};
  } else if (*kind == "quit" && has_exactly(message, {"kind"})) {
    return Quit{};
  }
  // Reached by an unknown kind, by a known one with the wrong members, and by a member its reader
  // refused.
  return std::nullopt;
}

}  // namespace

std::optional<PageMessage> read_page_message(std::string_view text) {
  // Checked before parsing, so that an overlong text costs no parsing work.
  if (text.size() > kLongestMessage) return std::nullopt;
  // Strict JSON, which also refuses text that is not UTF-8.
  boost::system::error_code ec;
  json::value message = json::parse(text, ec);
  if (ec || !message.is_object()) return std::nullopt;
  return read_object(message.get_object());
}

std::string folder_chosen_message(std::int64_t request, const std::optional<std::string>& path) {
  // "path" starts as null, so the member is there even when no folder was chosen.
  json::object message{{"kind", "folder-chosen"}, {"request", request}, {"path", nullptr}};
  if (path) message["path"] = *path;
  return json::serialize(message);
}

std::string close_requested_message() { return R"({"kind":"close-requested"})"; }

}  // namespace trovella::shell
