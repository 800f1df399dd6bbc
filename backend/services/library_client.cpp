#include "services/library_client.hpp"

#include "services/answer_reader.hpp"

#include <fmt/format.h>

namespace trovella::services {

namespace asio = boost::asio;

std::optional<std::string> poster_url(const std::vector<Image>& images) {
  for (const Image& image : images)
    if (image.coverType == "poster") return image.remoteUrl;
  return std::nullopt;
}

LibraryClient::LibraryClient(asio::any_io_executor executor, std::string_view host,
                             std::int64_t port, std::string api_key, std::string_view base_url,
                             http::ClientTimeouts timeouts)
    : http_(std::move(executor), fmt::format("http://{}:{}{}", host, port, base_url),
            {{"X-Api-Key", std::move(api_key)}}, timeouts) {}

asio::awaitable<std::vector<Tag>> LibraryClient::get_tags() {
  http::ClientResponse response = co_await http_.get("api/v3/tag");
  if (response.status != 200) co_return std::vector<Tag>{};
  co_return read_answer<std::vector<Tag>>(json_array_answer(response), {"tags"});
}

}  // namespace trovella::services
