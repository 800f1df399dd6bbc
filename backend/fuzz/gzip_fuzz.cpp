// The gzip inflater of the HTTP client's answers.
//
// Input: as cut_input.hpp lays it out. The lowest flag bit chooses what the
// text is: 0, compressed data as a server might send it; 1, data that the
// target compresses itself (as one gzip member, or two when the next bit is
// set) before inflating it. A seed is a zero byte and gzip data, or the
// byte 8 and any text.
// Checks: inflating the data in pieces gives what inflating it whole gives,
// failures included; data the target compressed comes back as it was.
#include "fuzz/answer_checks.hpp"
#include "fuzz/cut_input.hpp"

#include "http/gzip.hpp"
#include "sample_servers/gzip_member.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::fuzz {
namespace {

// What the inflater gives for `pieces` in turn; nothing when it refuses them.
std::optional<std::string> inflate_pieces(const std::vector<std::string_view>& pieces) {
  std::string out;
  try {
    http::GzipInflater inflater;
    for (std::string_view piece : pieces)
      inflater.write(piece, [&out](std::string_view data) { out.append(data); });
    inflater.finish();
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> inflate_whole(std::string_view data) {
  try {
    return http::gunzip(data);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace
}  // namespace trovella::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella::fuzz;
  auto input = cut_input(data, size);
  if (!input) return 0;
  if ((input->flags & 1) == 0) {
    std::optional<std::string> whole = inflate_whole(input->text);
    std::optional<std::string> pieces = inflate_pieces(input->pieces);
    require(whole.has_value() == pieces.has_value(),
            "data is refused in pieces but not whole, or the other way", input->text);
    require(!whole || *whole == *pieces, "data inflates otherwise in pieces", input->text);
    return 0;
  }
  std::string_view plain = input->text;
  std::string compressed;
  if (input->flags & 2) {
    std::string_view first = input->pieces.front();
    compressed = trovella::sample::gzip_member(first) + trovella::sample::gzip_member(plain.substr(first.size()));
  } else {
    compressed = trovella::sample::gzip_member(plain);
  }
  // The cuts fall into the compressed data at the same places, as far as it reaches.
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  for (std::string_view piece : input->pieces) {
    std::size_t end = std::min(compressed.size(), at + piece.size());
    pieces.push_back(std::string_view(compressed).substr(at, end - at));
    at = end;
  }
  pieces.push_back(std::string_view(compressed).substr(at));
  require(inflate_pieces(pieces) == std::string(plain), "compressed data comes back otherwise",
          plain);
  require(inflate_whole(compressed) == std::string(plain), "compressed data comes back otherwise",
          plain);
  return 0;
}
