// The answers of the connection tests: {"connected": bool}, and for the
// Radarr test a failure that says why.
#ifndef TROVELLA_SERVICES_CONNECTION_TEST_HPP
#define TROVELLA_SERVICES_CONNECTION_TEST_HPP

#include <boost/describe/class.hpp>

#include <string>
#include <variant>

namespace trovella::services {

struct ConnectionState {
  bool connected = false;
};
BOOST_DESCRIBE_STRUCT(ConnectionState, (), (connected))

struct ConnectionFailure {
  bool connected = false;
  std::string error;
};
BOOST_DESCRIBE_STRUCT(ConnectionFailure, (), (connected, error))

// {"connected": true}, or {"connected": false, "error": why}.
using ConnectionTestResult = std::variant<ConnectionState, ConnectionFailure>;

}  // namespace trovella::services

#endif
