#include "services/json_array_reader.hpp"

#include "records/name_head.hpp"
#include "services/answer_reader.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <fmt/format.h>

#include <cstdint>
#include <exception>

namespace trovella::services {

namespace json = boost::json;

std::size_t MemberFilter::slot_of(std::uint64_t head, std::size_t size) {
  return ((head ^ size) * 0x9E3779B97F4A7C15) >> 58;
}

MemberFilter& MemberFilter::member(std::string_view name) {
  for (Member& member : members_)
    if (member.name == name) return *member.filter;
  std::uint64_t head = records::name_head(name);
  std::uint8_t& slot = slots_[slot_of(head, name.size())];
  slot = slot == kNone && members_.size() < kSeveral ? static_cast<std::uint8_t>(members_.size()) : kSeveral;
  return *members_.emplace_back(Member{std::string(name), head, std::make_unique<MemberFilter>()}).filter;
}

MemberFilter& MemberFilter::element() {
  if (!element_) element_ = std::make_unique<MemberFilter>();
  return *element_;
}

const MemberFilter* MemberFilter::find(std::string_view name) const {
  // Called for every key of every object kept, and most keys are not named:
  // a hash of the length and first eight bytes turns most away at once.
  std::uint64_t head = records::name_head(name);
  auto is = [&](const Member& member) { return records::same_name(member.name, member.head, name, head); };
  std::uint8_t slot = slots_[slot_of(head, name.size())];
  if (slot == kNone) return nullptr;
  if (slot != kSeveral) return is(members_[slot]) ? members_[slot].filter.get() : nullptr;
  for (const Member& member : members_)
    if (is(member)) return member.filter.get();
  return nullptr;
}

namespace {

// What becomes of the next value: built through a filter, written as null
// (a key kept without its value), or skipped.
enum class Slot { build, null, skip };

MemberFilter everything() {
  MemberFilter filter;
  filter.keep_all();
  return filter;
}

const MemberFilter kEverything = everything();
const MemberFilter kNothing;

}  // namespace

// The events of Boost.JSON's parser: the array's elements are laid out on a
// tape, member by member as the filter allows, and the tape is emptied after
// each element. A fault found on the way (an answer that is not an array, an
// element that `each` refuses) only stops the building: the answer is still
// parsed to its end, because a text that is not JSON at all is the fault to
// report first, as it is when the answer is read whole.
class JsonArrayReader::Handler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  Handler(std::string url, MemberFilter filter, Each each)
      : url_(std::move(url)), filter_(std::move(filter)), each_(std::move(each)) {}

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  bool on_array_begin(json::error_code&) {
    if (stopped()) return true;
    if (depth_++ == 0) return true;  // the answer itself
    return open(false);
  }
  bool on_array_end(std::size_t, json::error_code&) {
    if (stopped()) return true;
    if (--depth_ == 0) return true;
    return close();
  }
  bool on_object_begin(json::error_code&) {
    if (stopped()) return true;
    if (depth_ == 0) return not_an_array();
    ++depth_;
    return open(true);
  }
  bool on_object_end(std::size_t, json::error_code&) {
    if (stopped()) return true;
    --depth_;
    return close();
  }

  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    if (!stopped() && skipped_ == 0) key_.append(part.data(), part.size());
    return true;
  }
  bool on_key(json::string_view part, std::size_t, json::error_code&) {
    if (stopped() || skipped_ > 0) return true;
    // Most keys come whole, and are looked at where they lie.
    std::string_view name(part.data(), part.size());
    if (!key_.empty()) {
      key_.append(name);
      name = key_;
    }
    Frame& object = frames_.back();
    const MemberFilter* member = object.filter->all() ? &kEverything : object.filter->find(name);
    if (member) {
      next_ = {Slot::build, member};
    } else if (object.filter->keys()) {
      next_ = {Slot::null, nullptr};
    } else {
      next_ = {Slot::skip, nullptr};
    }
    if (next_.slot != Slot::skip) {
      tape_.key(name);
      ++object.size;
    }
    key_.clear();
    return true;
  }

  bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
    if (!stopped() && building_scalar()) tape_.string_part(part);
    return true;
  }
  bool on_string(json::string_view part, std::size_t, json::error_code&) {
    return scalar([&] { tape_.string(part); });
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t number, json::string_view, json::error_code&) {
    return scalar([&] { tape_.int64(number); });
  }
  bool on_uint64(std::uint64_t number, json::string_view, json::error_code&) {
    return scalar([&] { tape_.uint64(number); });
  }
  bool on_double(double number, json::string_view, json::error_code&) {
    return scalar([&] { tape_.number(number); });
  }
  bool on_bool(bool flag, json::error_code&) {
    return scalar([&] { tape_.boolean(flag); });
  }
  bool on_null(json::error_code&) {
    return scalar([&] { tape_.null(); });
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

  // Throws what was found while the answer was built, if anything.
  void throw_fault() const {
    if (not_an_array_) throw MalformedAnswer(fmt::format("{}: the answer is not a JSON array", url_));
    if (each_failure_) std::rethrow_exception(each_failure_);
  }
  const std::string& url() const { return url_; }

 private:
  struct Frame {
    const MemberFilter* filter;
    std::size_t size = 0;  // members or elements kept
    bool object = false;
  };
  struct Next {
    Slot slot = Slot::build;
    const MemberFilter* filter = nullptr;
  };

  // Where the value that begins now goes: an element of the answer, an
  // element of an array being built, or a member as on_key placed it.
  Next upcoming() const {
    if (frames_.empty()) return {Slot::build, &filter_};
    const Frame& parent = frames_.back();
    if (parent.object) return next_;
    const MemberFilter* element = parent.filter->all() ? &kEverything : parent.filter->element_filter();
    return element ? Next{Slot::build, element} : Next{Slot::skip, nullptr};
  }
  Next take_next() {
    Next next = upcoming();
    if (!frames_.empty() && !frames_.back().object && next.slot == Slot::build) ++frames_.back().size;
    next_ = {};
    return next;
  }

  bool building_scalar() const {
    return depth_ > 0 && skipped_ == 0 && upcoming().slot == Slot::build;
  }

  bool stopped() const { return not_an_array_ || each_failure_; }

  bool not_an_array() {
    not_an_array_ = true;
    return true;
  }

  template <class Push>
  bool scalar(Push push) {
    if (stopped()) return true;
    if (depth_ == 0) return not_an_array();
    if (skipped_ > 0) return true;
    Next next = take_next();
    if (next.slot == Slot::skip) return true;
    if (next.slot == Slot::null) tape_.null();
    else push();
    if (frames_.empty()) element_done();
    return true;
  }

  bool open(bool object) {
    if (skipped_ > 0) {
      ++skipped_;
      return true;
    }
    Next next = take_next();
    if (next.slot != Slot::build) {
      if (next.slot == Slot::null) tape_.null();
      skipped_ = 1;
      return true;
    }
    frames_.push_back({next.filter, 0, object});
    if (object) tape_.begin_object();
    else tape_.begin_array();
    return true;
  }

  bool close() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    tape_.end(frames_.back().size);
    frames_.pop_back();
    if (frames_.empty()) element_done();
    return true;
  }

  void element_done() {
    try {
      each_(ArrayElement(tape_), index_++);
    } catch (...) {
      each_failure_ = std::current_exception();
    }
    tape_.clear();
  }

  std::string url_;
  MemberFilter filter_;
  Each each_;
  records::JsonTape tape_;  // the element being built
  std::vector<Frame> frames_;
  Next next_;
  std::string key_;
  std::size_t depth_ = 0;    // containers open, the answer itself included
  std::size_t skipped_ = 0;  // containers open inside a value that is skipped
  std::size_t index_ = 0;
  bool not_an_array_ = false;
  std::exception_ptr each_failure_;
};

struct JsonArrayReader::Parser {
  Parser(std::string url, MemberFilter filter, Each each)
      : parser(json::parse_options{}, std::move(url), std::move(filter), std::move(each)) {}
  json::basic_parser<Handler> parser;
  json::error_code syntax_error;  // the first; the parser reads nothing after it
};

JsonArrayReader::JsonArrayReader(std::string url, MemberFilter filter, Each each)
    : parser_(std::make_unique<Parser>(std::move(url), std::move(filter), std::move(each))) {}

JsonArrayReader::~JsonArrayReader() = default;

void JsonArrayReader::write(std::string_view piece) {
  if (parser_->syntax_error) return;
  std::size_t used = parser_->parser.write_some(true, piece.data(), piece.size(), parser_->syntax_error);
  // Anything after the array, but white space, makes the text no JSON.
  if (!parser_->syntax_error && used < piece.size()) parser_->syntax_error = json::error::extra_data;
}

namespace {

// What is wrong with a text that is not JSON. Boost.JSON's parser names a
// bad \u escape by the path it took, which depends on where the text was
// cut: a lone low surrogate is an illegal leading surrogate when the escape
// lies whole in what it was given and an illegal trailing one when it
// resumes within it; a high surrogate followed by an escape that is no low
// one is an illegal trailing surrogate or an expected hex digit. The three
// are one fault here: the same bytes must read the same wherever the network
// cut them.
std::string syntax_fault(const json::error_code& error) {
  if (error == json::error::expected_hex_digit || error == json::error::illegal_leading_surrogate ||
      error == json::error::illegal_trailing_surrogate)
    return "a \\u escape is not four hex digits or pairs a UTF-16 surrogate wrongly";
  return error.message();
}

}  // namespace

void JsonArrayReader::finish() {
  if (!parser_->syntax_error) parser_->parser.write_some(false, nullptr, 0, parser_->syntax_error);
  if (parser_->syntax_error)
    throw MalformedAnswer(fmt::format("{}: the answer is not JSON: {}", parser_->parser.handler().url(),
                                      syntax_fault(parser_->syntax_error)));
  parser_->parser.handler().throw_fault();
}

}  // namespace trovella::services
