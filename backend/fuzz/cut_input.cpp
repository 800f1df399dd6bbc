/*
 * Decodes a fuzzer's bytes into flags, a text and its pieces. Text and pieces are views into
 * `data`, which must outlive them.
 */
#include "fuzz/cut_input.hpp"

#include <algorithm>

namespace trovella::fuzz {

std::optional<CutInput> cut_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  // A first byte of 10 gives 2 cuts and flags 1, so at least 5 bytes are needed.
  std::size_t count = data[0] % 8;
  if (size < 1 + 2 * count) return std::nullopt;
  CutInput input;
  input.flags = static_cast<unsigned char>(data[0] >> 3);
  input.text = std::string_view(reinterpret_cast<const char*>(data) + 1 + 2 * count,
                                size - 1 - 2 * count);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < count; ++i)
    cuts.push_back((data[1 + 2 * i] | data[2 + 2 * i] << 8) % (input.text.size() + 1));
  // Sorting keeps `cut - at` from wrapping; equal cuts give an empty piece.
  std::sort(cuts.begin(), cuts.end());
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    input.pieces.push_back(input.text.substr(at, cut - at));
    at = cut;
  }
  input.pieces.push_back(input.text.substr(at));
  return input;
}

}  // namespace trovella::fuzz
