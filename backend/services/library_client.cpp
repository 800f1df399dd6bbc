/*
 * Reads typed answers from a server's JSON API through one HTTP client, whose address and key are
 * fixed at construction, so each request names only its path.
 */
#include "services/library_client.hpp"

#include "services/answer_reader.hpp"
#include "services/json_array_reader.hpp"

#include <fmt/format.h>

namespace trovella::services {

namespace asio = boost::asio;

std::optional<std::string> poster_url(const std::vector<Image>& images) {
  // A first poster without a remoteUrl gives nothing, just as no poster does.
  for (const Image& image : images)
    if (image.coverType == "poster") return image.remoteUrl;
  return std::nullopt;
}

// A non-empty base_url must bring its own leading slash: port 8080 and "tv" would join as
// "8080tv".
LibraryClient::LibraryClient(asio::any_io_executor executor, std::string_view host,
                             std::int64_t port, std::string api_key, std::string_view base_url,
                             http::ClientTimeouts timeouts)
    : http_(std::move(executor), fmt::format("http://{}:{}{}", host, port, base_url),
            {{"X-Api-Key", std::move(api_key)}}, timeouts) {}

asio::awaitable<std::vector<Tag>> LibraryClient::get_tags() {
  http::ClientResponse response = co_await http_.get("api/v3/tag");
  std::vector<Tag> tags;
  // Leaves before the body is parsed, so an error page is not taken for a malformed tag list.
  if (response.status != 200) co_return tags;
  read_array<Tag>(response, [&tags](const ArrayElement& element, std::size_t i) {
    tags.push_back(read_answer<Tag>(element, "tags", i));
  });
  co_return tags;
}

}  // namespace trovella::services
