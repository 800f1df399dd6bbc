// Who may talk to the backend. Only requests addressed to the loopback
// address it listens on (Host header) are answered, so that a web page cannot
// reach the API through a DNS name that resolves to 127.0.0.1. Browsers may
// send requests from the backend's own origin and from the web UI's
// development server; any other origin is refused, and cross-origin access
// (CORS) is granted to the development server alone.
#ifndef TROVELLA_HTTP_ORIGIN_POLICY_HPP
#define TROVELLA_HTTP_ORIGIN_POLICY_HPP

#include "http/response.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trovella::http {

inline constexpr std::string_view kDevelopmentOrigin = "http://localhost:5173";

class OriginPolicy {
 public:
  explicit OriginPolicy(std::uint16_t port);

  // The answer for a request that must not reach the routes (a wrong Host,
  // a CORS preflight, a foreign Origin); nothing when it may.
  std::optional<Response> screen(const Request& request) const;

  // Adds the cross-origin headers that an answer to `request` carries.
  void decorate(const Request& request, boost::beast::http::fields& headers) const;

 private:
  std::vector<std::string> hosts_;
  std::vector<std::string> origins_;
};

}  // namespace trovella::http

#endif
