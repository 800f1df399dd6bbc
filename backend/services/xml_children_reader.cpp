#include "services/xml_children_reader.hpp"

#include "services/answer_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace trovella::services {

namespace {

// Entities are decoded; the rest of the default work on line ends, white
// space in attributes and CDATA is for text this client never reads.
constexpr unsigned kOptions = pugi::parse_escapes;

constexpr std::string_view kCdata = "<![CDATA[";

// Whether `text` holds an odd number of double quotes. Eight bytes at a
// time: each quote marks the high bit of its byte (a byte is zero after the
// XOR exactly when it was a quote), and the marks' parity is the count's.
bool odd_quotes(std::string_view text) {
  constexpr std::uint64_t kLow = 0x7f7f7f7f7f7f7f7f, kHigh = 0x8080808080808080, kQuotes = 0x2222222222222222;
  std::uint64_t marks = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    std::uint64_t x = word ^ kQuotes;
    marks ^= ~(((x & kLow) + kLow) | x) & kHigh;
  }
  bool odd = std::popcount(marks) % 2 != 0;
  for (; i < text.size(); ++i) odd ^= text[i] == '"';
  return odd;
}

}  // namespace

XmlChildrenReader::XmlChildrenReader(std::string url, Each each, std::size_t batch)
    : url_(std::move(url)), each_(std::move(each)), batch_(batch) {}

void XmlChildrenReader::write(std::string_view piece) {
  if (piece.empty()) return;
  // pugixml reads a text up to its first NUL, but looks at the last byte
  // when the text ends there (see finish()).
  last_ = piece.back();
  if (cut_short_) return;
  switch (where_) {
    case Where::whole:
      text_.append(piece);
      return;
    case Where::prolog:
      text_.append(piece);
      // A NUL this early is most likely a wide encoding, which pugixml
      // converts: read whole.
      if (piece.find('\0') != std::string_view::npos) where_ = Where::whole;
      else scan();
      return;
    case Where::content:
    case Where::after_root:
      if (auto nul = piece.find('\0'); nul != std::string_view::npos) {
        piece = piece.substr(0, nul);
        cut_short_ = true;
      }
      if (where_ == Where::after_root) {
        frame_.append(piece);
        return;
      }
      text_.append(piece);
      scan();
      return;
  }
}

void XmlChildrenReader::scan() {
  std::size_t i = scanned_;
  // The terminator of a comment, CDATA section or processing instruction:
  // found, or looked for again from the bytes that may begin it.
  auto skip_to = [&](std::string_view end) {
    std::size_t found = text_.find(end, i);
    if (found == std::string::npos) {
      i = std::max(i, text_.size() - std::min(text_.size(), end.size() - 1));
      return false;
    }
    i = found + end.size();
    token_ = Token::text;
    return true;
  };
  // Past the next `c`, or to the end when there is none yet.
  auto skip_past = [&](char c) {
    const void* found = std::memchr(text_.data() + i, c, text_.size() - i);
    i = found ? static_cast<const char*>(found) - text_.data() + 1 : text_.size();
    return found != nullptr;
  };
  auto child_ended = [&] {
    if (where_ == Where::content && depth_ == 0) boundary_ = i;
  };
  while (i < text_.size()) {
    const char* data = text_.data();
    std::size_t size = text_.size();
    switch (token_) {
      case Token::text: {
        const void* open = std::memchr(data + i, '<', size - i);
        if (!open) {
          i = size;
          break;
        }
        i = static_cast<const char*>(open) - data;
        if (size - i < 2) goto wait;
        char next = data[i + 1];
        if (next == '/') {
          if (where_ == Where::prolog) return read_whole();
          if (depth_ == 0) return end_root(i);
          token_ = Token::end_tag;
          i += 2;
        } else if (next == '?') {
          token_ = Token::instruction;
          i += 2;
        } else if (next == '!') {
          if (size - i < 4) goto wait;
          if (data[i + 2] == '-' && data[i + 3] == '-') {
            token_ = Token::comment;
            i += 4;
          } else if (where_ == Where::prolog) {
            return read_whole();  // a document type, or what is none
          } else {
            if (size - i < kCdata.size()) goto wait;
            // A document type or anything else inside the root is no XML.
            if (std::string_view(data + i, kCdata.size()) != kCdata) malformed("markup that is no XML");
            token_ = Token::cdata;
            i += kCdata.size();
          }
        } else {
          token_ = Token::start_tag;
          ++i;
        }
        break;
      }
      case Token::start_tag:
        // Most tags hold double quotes only, and no '>' in a value: their
        // end is the next '>' when the quotes before it pair up. Looking
        // for it so, a block of bytes at a time, is several times faster
        // than going through the tag a byte at a time.
        if (const void* close = std::memchr(data + i, '>', size - i)) {
          std::string_view tag(data + i, static_cast<const char*>(close) - (data + i));
          if (tag.find('\'') == std::string_view::npos && !odd_quotes(tag)) i += tag.size();
        }
        for (; i < size; ++i) {
          char c = data[i];
          if (c == '"' || c == '\'') {
            quote_ = c;
            token_ = Token::quoted;
            ++i;
            break;
          }
          if (c == '>') {
            bool empty = data[i - 1] == '/';
            ++i;
            token_ = Token::text;
            if (where_ == Where::prolog) return begin_root(i, empty);
            if (empty) child_ended();
            else ++depth_;
            break;
          }
        }
        break;
      case Token::quoted:
        if (skip_past(quote_)) token_ = Token::start_tag;
        break;
      case Token::end_tag:
        if (skip_past('>')) {
          token_ = Token::text;
          --depth_;
          child_ended();
        }
        break;
      case Token::comment:
      case Token::cdata:
      case Token::instruction:
        if (!skip_to(token_ == Token::comment ? "-->" : token_ == Token::cdata ? "]]>" : "?>")) goto wait;
        child_ended();
        break;
    }
  }
wait:
  scanned_ = i;
  if (boundary_ >= batch_) parse_batch(boundary_);
}

void XmlChildrenReader::begin_root(std::size_t end, bool empty) {
  // Which encoding pugixml would take the answer to be is settled by its
  // first bytes and its declaration, all before the root.
  pugi::xml_document probe;
  if (probe.load_buffer(text_.data(), end, kOptions).encoding != pugi::encoding_utf8) return read_whole();
  frame_.assign(text_, 0, end);
  text_.erase(0, end);
  scanned_ = 0;
  if (empty) {
    end_root(0);
    return;
  }
  where_ = Where::content;
  scan();
}

void XmlChildrenReader::end_root(std::size_t at) {
  parse_batch(at);
  frame_.append(text_);
  text_.clear();
  scanned_ = 0;
  where_ = Where::after_root;
}

void XmlChildrenReader::read_whole() {
  where_ = Where::whole;
  scanned_ = 0;
}

void XmlChildrenReader::parse_batch(std::size_t end) {
  if (end > 0) {
    parse(text_.data(), end, kOptions | pugi::parse_fragment, pugi::encoding_utf8);
    each_(document_);
    text_.erase(0, end);
  }
  scanned_ -= std::min(scanned_, end);
  boundary_ = 0;
}

void XmlChildrenReader::parse(char* text, std::size_t size, unsigned options, pugi::xml_encoding encoding) {
  pugi::xml_parse_result parsed = document_.load_buffer_inplace(text, size, options, encoding);
  if (!parsed) malformed(parsed.description());
}

void XmlChildrenReader::malformed(std::string_view what) const {
  throw MalformedAnswer(fmt::format("{}: the answer is not XML: {}", url_, what));
}

void XmlChildrenReader::finish() {
  switch (where_) {
    case Where::prolog:
    case Where::whole:
      parse(text_.data(), text_.size(), kOptions, pugi::encoding_auto);
      each_(document_.document_element());
      break;
    case Where::content:
      malformed("the root element is not closed");
    case Where::after_root:
      // The text ended at a NUL: pugixml reads the text up to there, and
      // takes a closing '>' there as given when the whole text ends in one.
      if (cut_short_) {
        frame_.push_back('\0');
        frame_.push_back(last_);
      }
      parse(frame_.data(), frame_.size(), kOptions, pugi::encoding_auto);
      break;
  }
  document_.reset();
}

}  // namespace trovella::services
