/*
 * Turns JSON values into strings, integers, booleans and member counts, noting a problem for a
 * refused value instead of stopping. The overloads share one Reader: a step is pushed onto `path_`
 * before a nested value is read, and a refusal joins `loc_` with those steps to say where it
 * happened. A refused value leaves its output as it was, so a result counts only when the problem
 * list is empty.
 */
#include "records/record_reader.hpp"

#include "records/text_case.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace trovella::records {

namespace json = boost::json;

json::value to_json(const Problem& problem) {
  json::object entry{
      {"type", problem.type},
      {"loc", problem.loc},
      {"msg", problem.msg},
      {"input", problem.input},
  };
  // An empty ctx is left out entirely, so a consumer must test for the key.
  if (!problem.ctx.empty()) entry["ctx"] = problem.ctx;
  return entry;
}

json::array to_json(const std::vector<Problem>& problems) {
  json::array list;
  for (const auto& problem : problems) list.push_back(to_json(problem));
  return list;
}

// what() gives only this fixed sentence; the details travel in problems().
ValidationError::ValidationError(std::vector<Problem> problems)
    : std::runtime_error("request validation failed"), problems_(std::move(problems)) {}

namespace detail {

namespace {

constexpr std::string_view kBlanks = " \t\n\r\v\f";

enum class IntText { ok, not_a_number, too_large };

// Writes `out` only when it returns ok, so callers may pass their final destination directly.
IntText parse_int(std::string_view text, std::int64_t& out) {
  auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return IntText::not_a_number;
  // For " 603 " first is 1 and the last non-blank is at 3, so 3 - 1 + 1 = 3 characters remain.
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a lone sign, a second sign, inner blanks and "6.0". With digits alone left, from_chars
  // consumes the whole text and `end` needs no check.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return IntText::not_a_number;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative range reaches one further: 9223372036854775808 is too large, yet the same digits
  // after a minus sign fit. Digits beyond even 64 unsigned bits are reported through ec.
  if (ec == std::errc::result_out_of_range || magnitude > max + (negative ? 1 : 0))
    return IntText::too_large;
  // Negating while still unsigned wraps instead of overflowing, which lets a magnitude of 2^63
  // become the smallest int64.
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return IntText::ok;
}

// The words a text source may use for a boolean, compared without case.
std::optional<bool> parse_bool(std::string_view text) {
  // Only case is folded; blanks are not trimmed, so " true" matches no word.
  std::string lower = lower_ascii(text);
  for (std::string_view word : {"1", "on", "t", "true", "y", "yes"})
    if (lower == word) return true;
  for (std::string_view word : {"0", "off", "f", "false", "n", "no"})
    if (lower == word) return false;
  return std::nullopt;
}

}  // namespace

void Reader::problem(std::string type, std::string msg, const json::value& input,
                     json::object ctx) {
  // Works on a copy, as `loc_` is the prefix for later problems too. With ["body"] and the steps
  // items, 1, size the result is ["body","items",1,"size"].
  json::array loc = loc_;
  for (const Step& step : path_) {
    if (step.name) loc.emplace_back(json::string_view(step.name));
    else loc.emplace_back(step.index);
  }
  // The refused value is copied because the problem can outlive the document it came from.
  problems_.push_back({std::move(type), std::move(loc), std::move(msg), input, std::move(ctx)});
}

// Expects the absent member's step to be on `path_` already: the location names the member, while
// the input shown is its parent.
void Reader::missing(const json::value& parent) {
  // A text source has no parent document worth echoing.
  problem("missing", "Field required", source_ == Source::text ? json::value() : parent);
}

void Reader::not_an_object(const json::value& v) {
  problem("model_attributes_type",
          "Input should be a valid dictionary or object to extract fields from", v);
}

void Reader::read(const json::value& v, std::string& out) {
  if (!v.is_string()) return problem("string_type", "Input should be a valid string", v);
  out = v.get_string();
}

void Reader::read(const json::value& v, std::int64_t& out) {
  constexpr char kNotInteger[] = "Input should be a valid integer";
  switch (v.kind()) {
    case json::kind::int64: out = v.get_int64(); return;
    // Boost.JSON's parser picks this kind for integers above the int64 maximum, but a value built
    // in code may hold a small number here.
    case json::kind::uint64:
      if (v.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return problem("int_parsing_size",
                       "Unable to parse input string as an integer, exceeded maximum size", v);
      out = static_cast<std::int64_t>(v.get_uint64());
      return;
    case json::kind::double_: {
      double d = v.get_double();
      // Infinity equals its own trunc, so the finiteness test has to stand beside the comparison.
      if (!std::isfinite(d) || d != std::trunc(d))
        return problem("int_from_float",
                       "Input should be a valid integer, got a number with a fractional part", v);
      // The literal is 2^63. As a double, -2^63 is exact and fits, while +2^63 is one past the
      // maximum, hence < below and >= above. Casting a double outside this range is undefined
      // behaviour.
      if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return problem("int_parsing_size",
                       "Unable to parse input string as an integer, exceeded maximum size", v);
      out = static_cast<std::int64_t>(d);
      return;
    }
    case json::kind::string:
      switch (parse_int(v.get_string(), out)) {
        case IntText::ok: return;
        case IntText::too_large:
          return problem("int_parsing_size",
                         "Unable to parse input string as an integer, exceeded maximum size", v);
        case IntText::not_a_number:
          return problem("int_parsing",
                         "Input should be a valid integer, unable to parse string as an integer",
                         v);
      }
      return;
    default: return problem("int_type", kNotInteger, v);
  }
}

void Reader::read(const json::value& v, bool& out) {
  if (v.is_bool()) {
    out = v.get_bool();
    return;
  }
  // Words count only in text sources; from JSON, the string "true" falls through to bool_type.
  if (source_ == Source::text && v.is_string()) {
    if (auto parsed = parse_bool(v.get_string())) {
      out = *parsed;
      return;
    }
    return problem("bool_parsing", "Input should be a valid boolean, unable to interpret input",
                   v);
  }
  problem("bool_type", "Input should be a valid boolean", v);
}

void Reader::read(const json::value& v, MemberCount& out) {
  if (!v.is_object()) return not_an_object(v);
  out.members = v.get_object().size();
}

}  // namespace detail

std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::int64_t value = 0;
  // Both kinds of failure collapse into nullopt here; a caller that must tell them apart needs
  // parse_int.
  if (detail::parse_int(text, value) != detail::IntText::ok) return std::nullopt;
  return value;
}

}  // namespace trovella::records
