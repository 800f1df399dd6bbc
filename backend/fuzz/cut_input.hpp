// The input layout of the targets that feed a text in pieces: one byte n,
// then n % 8 cut positions of two bytes each (little endian, taken modulo
// the text's length plus one), then the text. A seed is thus a zero byte
// followed by the text.
#ifndef TROVELLA_FUZZ_CUT_INPUT_HPP
#define TROVELLA_FUZZ_CUT_INPUT_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace trovella::fuzz {

struct CutInput {
  unsigned char flags = 0;  // the bits of the first byte above the cut count
  std::vector<std::string_view> pieces;  // the text in order; some may be empty
  std::string_view text;
};

// Nothing when the input is too short for its cut positions.
std::optional<CutInput> cut_input(const std::uint8_t* data, std::size_t size);

}  // namespace trovella::fuzz

#endif
