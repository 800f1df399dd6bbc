// Undoing the gzip content encoding of answers (zlib).
#ifndef TROVELLA_HTTP_GZIP_HPP
#define TROVELLA_HTTP_GZIP_HPP

#include <string>
#include <string_view>

namespace trovella::http {

// The data of one or more gzip members. Throws std::runtime_error for data
// that is not valid gzip, truncated data included.
std::string gunzip(std::string_view compressed);

}  // namespace trovella::http

#endif
