// Where the body of an answer goes as it arrives, its content encoding
// undone, when the caller reads it as a stream rather than as one text: a
// large answer is then never held whole.
#ifndef TROVELLA_HTTP_BODY_READER_HPP
#define TROVELLA_HTTP_BODY_READER_HPP

#include <string_view>

namespace trovella::http {

class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // The next piece of the body. A failure stops the reading of the answer.
  virtual void write(std::string_view piece) = 0;
  // The body is complete.
  virtual void finish() = 0;
};

}  // namespace trovella::http

#endif
