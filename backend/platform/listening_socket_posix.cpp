/*
 * Sets SO_REUSEADDR through Asio, which throws if the system refuses it.
 */
#include "platform/listening_socket.hpp"

namespace trovella::platform {

void claim_port_for(boost::asio::ip::tcp::acceptor& acceptor) {
  acceptor.set_option(boost::asio::socket_base::reuse_address(true));
}

}  // namespace trovella::platform
