// What the Radarr and Sonarr clients share: both speak version 3 of the same
// kind of API. A connection to http://host:port plus the base URL, the API key
// in the X-Api-Key header of every request, the tag list, the connection
// test, and the poster choice among an item's images.
#ifndef TROVELLA_SERVICES_LIBRARY_CLIENT_HPP
#define TROVELLA_SERVICES_LIBRARY_CLIENT_HPP

#include "http/http_client.hpp"
#include "services/connection_test.hpp"

#include <boost/describe/class.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

// A tag as the tag routes answer it; also how it is read from the server.
struct Tag {
  std::int64_t id = 0;
  std::string label;
  static constexpr std::array<std::string_view, 2> required_members{"id", "label"};
};
BOOST_DESCRIBE_STRUCT(Tag, (), (id, label))

// An entry of an item's `images`.
struct Image {
  std::string coverType;
  std::optional<std::string> remoteUrl;
};
BOOST_DESCRIBE_STRUCT(Image, (), (coverType, remoteUrl))

// The remoteUrl of the first image whose cover type is "poster"; later
// entries are not looked at. Nothing when there is no poster.
std::optional<std::string> poster_url(const std::vector<Image>& images);

// Every operation and failure as HttpClient says.
class LibraryClient {
 public:
  static constexpr http::ClientTimeouts kTimeouts = http::ClientTimeouts::all(std::chrono::seconds(30));

  // The address is "http://" + host + ":" + port + base_url, joined as it
  // stands. Throws http::InvalidAddress when that is no valid address.
  LibraryClient(boost::asio::any_io_executor executor, std::string_view host, std::int64_t port,
                std::string api_key, std::string_view base_url = "",
                http::ClientTimeouts timeouts = kTimeouts);

  // The HTTP client itself, for requests of the caller's own.
  http::HttpClient& http() { return http_; }

  // The server's tags; an empty list when the server answers anything but
  // 200. Throws http::ClientError, MalformedAnswer.
  boost::asio::awaitable<std::vector<Tag>> get_tags();

  // Connected when system/status answers 200. Never throws.
  boost::asio::awaitable<ConnectionTestResult> test_connection() {
    return test_with_get(http_, "api/v3/system/status");
  }

  boost::asio::awaitable<void> close() { return http_.close(); }

 private:
  http::HttpClient http_;
};

}  // namespace trovella::services

#endif
