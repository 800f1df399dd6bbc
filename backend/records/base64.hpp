// Base64 text (the standard alphabet, with "=" padding) of bytes.
#ifndef TROVELLA_RECORDS_BASE64_HPP
#define TROVELLA_RECORDS_BASE64_HPP

#include <optional>
#include <string>
#include <string_view>

namespace trovella::records {

std::string to_base64(std::string_view bytes);

// Nothing for a text that is not canonical Base64 (a wrong character or
// length, bits left over in the last character).
std::optional<std::string> from_base64(std::string_view text);

}  // namespace trovella::records

#endif
