// The event loop that the server and every route's coroutine run on.
#ifndef TROVELLA_HTTP_EVENT_LOOP_HPP
#define TROVELLA_HTTP_EVENT_LOOP_HPP

#include <boost/asio/io_context.hpp>

namespace trovella::http {

// An io_context that can let go of its pending work once it has stopped. A
// stop leaves the coroutines of the requests under way (a queue run's)
// suspended; the io_context's destructor would destroy them only after what
// they refer to (the server, the app state) has gone, since the loop is made
// first. Dropped before that, they let go of it while it is there.
class EventLoop : public boost::asio::io_context {
 public:
  using io_context::io_context;

  // Destroys the handlers and coroutines still waiting. Called once no
  // thread runs the loop; work posted afterwards is never run.
  void drop_pending() { shutdown(); }
};

}  // namespace trovella::http

#endif
