// Letter case for comparisons that ignore it.
#ifndef TROVELLA_RECORDS_TEXT_CASE_HPP
#define TROVELLA_RECORDS_TEXT_CASE_HPP

#include <cctype>
#include <string>
#include <string_view>

namespace trovella::records {

// `text` with A to Z lower-cased; other characters, letters outside ASCII
// among them, stay as they are.
inline std::string lower_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace trovella::records

#endif
