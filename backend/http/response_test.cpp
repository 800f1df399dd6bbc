#include "http/response.hpp"

#include <boost/describe/class.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace trovella::http {
namespace {

struct ListedFile {
  std::string name;
  std::int64_t sizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(ListedFile, (), (name, sizeBytes))

struct Listing {
  std::vector<ListedFile> files;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(Listing, (), (files, path))

// A large answer is written in pieces: it must come out whole, exact and
// with the length it declares.
TEST(JsonResponse, WritesLargeRecordsWhole) {
  Listing listing{.path = "/médias"};
  for (int i = 0; i < 3000; ++i)
    listing.files.push_back({.name = "Épisode \"" + std::to_string(i) + "\".mkv", .sizeBytes = i});
  Response response = json_response(Status::ok, listing);
  ASSERT_GT(response.body().size(), 100'000u);
  EXPECT_EQ(response.body(), boost::json::serialize(boost::json::value_from(listing)));
  EXPECT_EQ(response[boost::beast::http::field::content_length],
            std::to_string(response.body().size()));
  EXPECT_EQ(response[boost::beast::http::field::content_type], "application/json");
}

}  // namespace
}  // namespace trovella::http
