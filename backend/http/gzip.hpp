// Undoing the gzip content encoding of answers (zlib), piece by piece as
// the data arrives, so that no whole answer needs to be held.
#ifndef TROVELLA_HTTP_GZIP_HPP
#define TROVELLA_HTTP_GZIP_HPP

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::http {

class GzipInflater {
 public:
  using Output = std::function<void(std::string_view)>;

  GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;
  ~GzipInflater();

  // Inflates the next piece of the data (one or more gzip members), handing
  // what comes out to `out` in pieces. Throws std::runtime_error for data
  // that is not valid gzip.
  void write(std::string_view compressed, const Output& out);
  // Throws std::runtime_error when the data ended inside a gzip member (or
  // there was none).
  void finish() const;

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::vector<char> buffer_;  // what comes out, reused for each piece
};

// The data of one or more gzip members, inflated whole. Throws
// std::runtime_error for data that is not valid gzip, truncated data
// included.
std::string gunzip(std::string_view compressed);

}  // namespace trovella::http

#endif
