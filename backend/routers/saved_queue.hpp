// Route under /api/queue/saved: the queue the UI keeps across reloads and
// restarts, in queue.json beside the settings file.
#ifndef TROVELLA_ROUTERS_SAVED_QUEUE_HPP
#define TROVELLA_ROUTERS_SAVED_QUEUE_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

namespace trovella::routers {

// GET /api/queue/saved: {"queue": {"movies": [...], "seasons": [...]},
// "notice": null}; an empty queue before the first save, and with a notice
// when the file could not be used (a damaged one is set aside).
http::Response get_saved_queue(http::RequestContext& context);

// PUT /api/queue/saved: replaces the saved queue with the body ({"movies",
// "seasons"}), atomically; answers 204.
http::Response save_queue(http::RequestContext& context);

}  // namespace trovella::routers

#endif
