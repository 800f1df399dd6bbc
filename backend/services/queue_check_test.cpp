/*
 * Checks the cache's ageing and its change of settings with time points passed in by hand, so ages
 * are exact and nothing waits.
 */
#include "services/queue_check.hpp"

#include <gtest/gtest.h>

namespace trovella::services {
namespace {

using namespace std::chrono_literals;
using Paths = std::optional<std::vector<std::string>>;

TEST(RadarrSubtitleCache, KeepsListsForTheirLifeAndTheirRadarr) {
  RadarrSubtitleCache cache(60s);
  const config::RadarrConfig radarr{"nas", 7878, "key", ""};
  config::RadarrConfig other = radarr;
  other.api_key = "another key";
  const auto t = RadarrSubtitleCache::Clock::time_point{} + 1h;

  cache.keep(radarr, 12, {"Subs/English.srt"}, t);
  // Kept 30 seconds later, so this list is 29 seconds old at t + 59s; the first one, 30 seconds
  // old here, survives the erasing of outdated lists.
  cache.keep(radarr, 13, {}, t + 30s);
  EXPECT_EQ(cache.find(radarr, 12, t + 59s), Paths({"Subs/English.srt"}));
  EXPECT_EQ(cache.find(radarr, 13, t + 59s), Paths(std::vector<std::string>{})) << "none listed is an answer";
  EXPECT_EQ(cache.find(radarr, 12, t + 60s), std::nullopt) << "too old";
  EXPECT_EQ(cache.find(radarr, 14, t), std::nullopt);
  EXPECT_EQ(cache.find(other, 12, t), std::nullopt);
  EXPECT_FALSE(cache.in_trouble(radarr, t));

  // Noting trouble switches the cache to the other settings, so the last find comes back empty at
  // an age of zero.
  cache.trouble(other, t);
  EXPECT_TRUE(cache.in_trouble(other, t + 59s));
  EXPECT_FALSE(cache.in_trouble(other, t + 60s));
  EXPECT_FALSE(cache.in_trouble(radarr, t));
  EXPECT_EQ(cache.find(radarr, 12, t), std::nullopt) << "another Radarr's lists are forgotten";
}

}  // namespace
}  // namespace trovella::services
