// Compresses text as one gzip member, as the sample servers send their
// answers; tests and fuzz targets use it to make gzip data of their own.
#pragma once

#include <string>
#include <string_view>

namespace trovella::sample {

// `data` as one gzip member, compressed at zlib's fastest level (what the
// real servers' web frameworks use by default). Throws std::runtime_error
// when zlib fails.
std::string gzip_member(std::string_view data);

}  // namespace trovella::sample
