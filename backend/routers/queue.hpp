// Routes under /api/queue: what a copy run would need, and the run itself
// with its progress stream. What a run does is services::run_queue's.
#ifndef TROVELLA_ROUTERS_QUEUE_HPP
#define TROVELLA_ROUTERS_QUEUE_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"
#include "http/response_stream.hpp"

#include <boost/asio/awaitable.hpp>

namespace trovella::routers {

// POST /api/queue/check: bytes needed and skipped, which files are already
// at their destination, and the subtitle files that go with each video.
// Reads file sizes only, on the worker pool; asks Radarr for the subtitle
// files it lists for movies.
boost::asio::awaitable<http::Response> check_queue(http::RequestContext& context);

// POST /api/queue/start: runs the queue and streams its events as
// "data: {json}\n\n", one chunk each.
boost::asio::awaitable<void> start_queue(http::RequestContext& context, http::ResponseStream& stream);

}  // namespace trovella::routers

#endif
