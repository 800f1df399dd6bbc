// Routes under /api/queue: what a copy run would need, and the run itself
// with its progress stream.
#ifndef TROVELLA_ROUTERS_QUEUE_HPP
#define TROVELLA_ROUTERS_QUEUE_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"
#include "http/response_stream.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>

namespace trovella::routers {

// POST /api/queue/check: bytes needed and skipped, and which files are
// already at their destination. Reads file sizes only.
boost::asio::awaitable<http::Response> check_queue(http::RequestContext& context);

// POST /api/queue/start: copies the items in order and streams
// "data: {json}\n\n" events: per item "start", "progress"... (and, with
// `verify_copies`, "verify"... while the copy is read back), then "skipped",
// "done" or "error"; "complete" at the end. An item's copy begins as soon as
// the one before it has written its bytes, so that the flush of one overlaps
// the copy of the next, but its events wait: each item's events come
// together, after the end of the item before it. When the client goes away the run
// stops: no further event, no further copy, and the copy under way stops
// within a piece, its partial file kept for the next run to go on from.
boost::asio::awaitable<void> start_queue(http::RequestContext& context,
                                         http::ResponseStream& stream);

// The percent a "progress" event gives: `copied` of `total` bytes rounded to
// the nearest integer, a tie to the even one, not clamped; 0 for an empty
// file.
std::int64_t progress_percent(std::int64_t copied, std::int64_t total);

}  // namespace trovella::routers

#endif
