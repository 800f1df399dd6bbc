/*
 * Compares the Host and Origin headers with lists built once from the port, and writes the CORS
 * headers. screen() checks Host first, then answers a preflight, then checks Origin; an empty
 * result lets the request go on. decorate() is the counterpart for ordinary answers, since the
 * browser wants the grant on the actual answer as well as on the preflight.
 */
#include "http/origin_policy.hpp"

#include <boost/beast/http/field.hpp>

#include <algorithm>

namespace trovella::http {

namespace bhttp = boost::beast::http;

namespace {

constexpr std::string_view kAllowedMethods = "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT";

// Compares the whole text, so letter case and port count: with port 8000, "localhost" alone does
// not match "localhost:8000".
bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

OriginPolicy::OriginPolicy(std::uint16_t port) {
  std::string suffix = ":" + std::to_string(port);
  hosts_ = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
  origins_ = {"http://127.0.0.1" + suffix, "http://localhost" + suffix,
              std::string(kDevelopmentOrigin)};
}

std::optional<Response> OriginPolicy::screen(const Request& request) const {
  // Exactly one Host line: with two, a proxy or browser may read the other.
  auto host = request.find(bhttp::field::host);
  // The count is tested first, so host is not dereferenced when the header is absent.
  if (request.count(bhttp::field::host) != 1 || !contains(hosts_, host->value()))
    return detail_response(Status::bad_request, "Invalid host header");

  auto origin = request.find(bhttp::field::origin);
  // Browsers leave Origin out of many plain same-origin requests, and other clients seldom send
  // it, so its absence is no refusal.
  if (origin == request.end()) return std::nullopt;

  // An OPTIONS request without Access-Control-Request-Method is no preflight and goes on to the
  // ordinary origin check.
  bool preflight = request.method() == Verb::options &&
                   request.find(bhttp::field::access_control_request_method) != request.end();
  if (preflight) {
    Response response = origin->value() == kDevelopmentOrigin
                            ? text_response(Status::ok, "OK", "text/plain; charset=utf-8")
                            : detail_response(Status::bad_request, "Disallowed CORS origin");
    if (origin->value() == kDevelopmentOrigin)
      response.set(bhttp::field::access_control_allow_origin, origin->value());
    // These headers go on refusals too, where they grant nothing without
    // Access-Control-Allow-Origin.
    response.set(bhttp::field::access_control_allow_methods, kAllowedMethods);
    if (auto headers = request.find(bhttp::field::access_control_request_headers);
        headers != request.end())
      response.set(bhttp::field::access_control_allow_headers, headers->value());
    // Seconds for which the browser may reuse the preflight's result, here ten minutes.
    response.set(bhttp::field::access_control_max_age, "600");
    response.set(bhttp::field::vary, "Origin");
    return response;
  }
  if (!contains(origins_, origin->value()))
    return detail_response(Status::forbidden, "Origin not allowed");
  return std::nullopt;
}

void OriginPolicy::decorate(const Request& request, bhttp::fields& headers) const {
  auto origin = request.find(bhttp::field::origin);
  if (origin == request.end() || origin->value() != kDevelopmentOrigin) return;
  headers.set(bhttp::field::access_control_allow_origin, origin->value());
  // Tells caches that the answer depends on Origin. set() replaces a Vary header that is already
  // there.
  headers.set(bhttp::field::vary, "Origin");
}

}  // namespace trovella::http
