/*
 * Compresses the whole input with a single deflate call into a string sized beforehand, so there
 * is no output loop.
 */
#include "sample_servers/gzip_member.hpp"

#include <zlib.h>

#include <stdexcept>

namespace trovella::sample {

std::string gzip_member(std::string_view data) {
  z_stream stream{};
  // 16 + MAX_WBITS: gzip framing.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib: deflateInit2 failed");
  // The worst-case size for this stream's settings, so it needs the initialised stream; with less
  // room, Z_FINISH could stop short of Z_STREAM_END.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Ended before the status check, so zlib's state is freed on failure too.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib: deflate failed");
  return out;
}

}  // namespace trovella::sample
