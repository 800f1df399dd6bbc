// JSON text in the two ASCII-only layouts the backend writes besides its
// compact answers: the settings file and the progress events.
#ifndef TROVELLA_RECORDS_JSON_TEXT_HPP
#define TROVELLA_RECORDS_JSON_TEXT_HPP

#include <boost/json/value.hpp>

#include <string>

namespace trovella::records {

// One member per line, two blanks of indentation per level, ": " after each
// key, no line end after the last brace.
std::string indented_ascii_json(const boost::json::value& value);

// One line with ", " between members and elements and ": " after each key.
std::string spaced_ascii_json(const boost::json::value& value);

// In both, every character outside ASCII is written as a \uXXXX escape (a
// surrogate pair beyond U+FFFF), so the text holds no byte above 0x7F and
// never a line feed inside a string.

}  // namespace trovella::records

#endif
