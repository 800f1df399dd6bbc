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
  bool operator==(const ListedFile&) const = default;
};
BOOST_DESCRIBE_STRUCT(ListedFile, (), (name, sizeBytes))

struct Listing {
  std::vector<ListedFile> files;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(Listing, (), (files, path))

// A large answer is written in pieces: it must come out whole, compact,
// members in declaration order, text outside ASCII as it is, and with the
// length it declares.
TEST(JsonResponse, WritesLargeRecordsWhole) {
  Listing listing{.path = "/médias"};
  for (int i = 0; i < 3000; ++i)
    listing.files.push_back({.name = "Épisode \"" + std::to_string(i) + "\".mkv", .sizeBytes = i});
  Response response = json_response(Status::ok, listing);
  std::string_view body = response.body().view();
  ASSERT_GT(body.size(), 100'000u);
  EXPECT_TRUE(body.starts_with(
      R"({"files":[{"name":"Épisode \"0\".mkv","sizeBytes":0},{"name":"Épisode \"1\".mkv","sizeBytes":1},)"))
      << body.substr(0, 120);
  EXPECT_TRUE(body.ends_with(R"({"name":"Épisode \"2999\".mkv","sizeBytes":2999}],"path":"/médias"})"))
      << body.substr(body.size() - 120);
  Listing read_back = records::read<Listing>(boost::json::parse(body), {"body"});
  EXPECT_EQ(read_back.files, listing.files);
  EXPECT_EQ(read_back.path, listing.path);
  EXPECT_EQ(response[boost::beast::http::field::content_length],
            std::to_string(body.size()));
  EXPECT_EQ(response[boost::beast::http::field::content_type], "application/json");
}

}  // namespace
}  // namespace trovella::http
