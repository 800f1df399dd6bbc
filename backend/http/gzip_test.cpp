#include "http/gzip.hpp"

#include "sample_servers/gzip_member.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace trovella::http {
namespace {

// What comes out of `compressed` fed in pieces of `piece` bytes, or the
// fault as "fault: ...".
std::string inflate_in_pieces(const std::string& compressed, std::size_t piece) {
  GzipInflater inflater;
  std::string out;
  try {
    for (std::size_t at = 0; at < compressed.size(); at += piece)
      inflater.write(std::string_view(compressed).substr(at, piece),
                     [&out](std::string_view part) { out.append(part); });
    inflater.finish();
  } catch (const std::runtime_error& e) {
    return std::string("fault: ") + e.what();
  }
  return out;
}

TEST(GzipInflater, InflatesWholeOrInAnyPieces) {
  // A megabyte of repeats packs into a few kilobytes: one piece of input
  // fills the output buffer many times over.
  std::string repeated;
  for (int i = 0; repeated.size() < 1024 * 1024; ++i) repeated += "Tōkyō " + std::to_string(i % 50) + "\n";
  const std::string first = sample::gzip_member("first member\n");
  struct Case {
    std::string name;
    std::string compressed;
    std::string inflated;  // or the fault
  };
  const Case cases[] = {
      {"one member", sample::gzip_member(repeated), repeated},
      {"two members", first + sample::gzip_member(repeated), "first member\n" + repeated},
      {"an empty member", sample::gzip_member(""), ""},
      {"nothing", "", "fault: truncated gzip data"},
      {"cut short", sample::gzip_member(repeated).substr(0, 200), "fault: truncated gzip data"},
      {"not gzip", "not gzip at all", "fault: incorrect header check"},
      {"other bytes after a member", first + "junk", "fault: incorrect header check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole;
    try {
      whole = gunzip(c.compressed);
    } catch (const std::runtime_error& e) {
      whole = std::string("fault: ") + e.what();
    }
    EXPECT_TRUE(whole == c.inflated) << whole.substr(0, 80);
    for (std::size_t piece : {std::max<std::size_t>(c.compressed.size(), 1), std::size_t{1}, std::size_t{4096}}) {
      std::string out = inflate_in_pieces(c.compressed, piece);
      EXPECT_EQ(out.size(), c.inflated.size()) << piece;
      EXPECT_TRUE(out == c.inflated) << piece << ": " << out.substr(0, 80);
    }
  }
}

// A trailer's size is checked only at the end of the data: four bytes that
// claim gigabytes must not make room for them first. Run where the address
// space left is far smaller than what the trailer claims (a limit of Linux's).
#ifndef _WIN32
TEST(GzipDeathTest, TheTrailersSizeIsOnlyAHint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string claims_4_gib = sample::gzip_member("tiny");
  claims_4_gib.replace(claims_4_gib.size() - 4, 4, "\xff\xff\xff\xff");
  EXPECT_EXIT(
      {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + 256 * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
        try {
          gunzip(claims_4_gib);
        } catch (const std::runtime_error& e) {
          std::_Exit(std::string(e.what()) == "incorrect length check" ? 0 : 2);
        } catch (...) {
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace trovella::http
