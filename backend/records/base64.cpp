/*
 * Encodes bytes three at a time into four characters of six bits, and decodes by the reverse route
 * through a lookup table built from the same alphabet. Decoding is strict, so each byte string has
 * exactly one text that is accepted for it.
 */
#include "records/base64.hpp"

#include <array>
#include <cstdint>

namespace trovella::records {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character, or -1.
constexpr std::array<int, 256> kValues = [] {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return values;
}();

}  // namespace

std::string to_base64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j)
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // A group of n bytes fills n + 1 characters and the rest is padding: the single byte "M" gives
    // the group 0x4D0000, whose first sixes are 19 and 16, so "TQ==".
    for (std::size_t j = 0; j < 4; ++j)
      text += j <= n ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return text;
}

std::optional<std::string> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding counts only at the very end; a "=" elsewhere has the value -1 in the table and is
  // refused. Empty text passes and decodes to no bytes.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t characters = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = j < characters ? kValues[static_cast<unsigned char>(text[i + j])] : 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // Bits beyond the last whole byte must be zero.
    if (last && padding && (group & (padding == 2 ? 0xFFFFu : 0xFFu)) != 0) return std::nullopt;
    // Four characters give three bytes, three give two and two give one.
    for (std::size_t j = 0; j < characters - 1; ++j)
      bytes += static_cast<char>((group >> (16 - 8 * j)) & 0xFF);
  }
  return bytes;
}

}  // namespace trovella::records
