// UTF-8 text one character at a time: the JSON text writer escapes what lies
// outside ASCII, and answers of outside services are re-encoded from their
// charset.
#ifndef TROVELLA_RECORDS_UTF8_HPP
#define TROVELLA_RECORDS_UTF8_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace trovella::records {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character of `text` that starts at `at`, advancing `at` past it;
// U+FFFD, advancing one byte, for a byte that does not start a valid
// sequence (overlong forms, surrogates and values above U+10FFFF included).
// REQUIRES: at < text.size().
char32_t next_utf8(std::string_view text, std::size_t& at);

// Appends `c` to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace trovella::records

#endif
