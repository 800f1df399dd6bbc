#include "http/gzip.hpp"

#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace trovella::http {

std::string gunzip(std::string_view compressed) {
  z_stream stream{};
  // 16 + MAX_WBITS: gzip framing only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib: out of memory");
  std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, &inflateEnd);

  std::string out;
  char chunk[64 * 1024];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    int status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) return out;
      inflateReset(&stream);  // another gzip member follows
      continue;
    }
    if (status == Z_BUF_ERROR && stream.avail_in == 0) throw std::runtime_error("truncated gzip data");
    if (status != Z_OK && status != Z_BUF_ERROR)
      throw std::runtime_error(stream.msg ? stream.msg : "invalid gzip data");
  }
}

}  // namespace trovella::http
