#include "platform/page_origin.hpp"

#include <gtest/gtest.h>

namespace trovella::shell::platform {
namespace {

TEST(PageOrigin, SchemeHostAndPort) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:7842", "http://127.0.0.1:7842"},
      {"http://127.0.0.1:7842/settings?x=1#top", "http://127.0.0.1:7842"},
      {"HTTP://LOCALHOST:7842/", "http://localhost:7842"},
      {"http://127.0.0.1:7842@evil.example/", "http://evil.example"},
      {"http://127.0.0.1:78420/", "http://127.0.0.1:78420"},
      {"about:blank", ""},
      {"data:text/html,<p>hi", ""},
      {"file:///home/anna/page.html", ""},
  };
  for (auto [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

}  // namespace
}  // namespace trovella::shell::platform
