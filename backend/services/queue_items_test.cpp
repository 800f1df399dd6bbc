#include "services/queue_items.hpp"

#include <gtest/gtest.h>

namespace trovella::services {
namespace {

TEST(Remap, Table) {
  struct Case {
    std::string_view src, remote, local, expected;
  };
  const Case cases[] = {
      // The prefix matches whole components, in any letter case.
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/data/media/", "/mnt/m/", "/mnt/m/movies/Heat (1995)/Heat.mkv"},
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/DATA/Media", "/mnt/m", "/mnt/m/movies/Heat (1995)/Heat.mkv"},
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/data/med", "/mnt/m", "/data/media/movies/Heat (1995)/Heat.mkv"},
      {"/Data/Media/Movies/x.mkv", "/data/media", "/mnt/m", "/mnt/m/Movies/x.mkv"},
      // The whole path equal to the prefix.
      {"/data/media", "/data/media///", "/mnt/m", "/mnt/m"},
      // Trailing separators of either kind on the local prefix.
      {"/data/media/a.mkv", "/data/media", "/mnt/m/\\/", "/mnt/m/a.mkv"},
      // A prefix of only separators matches every path that starts with "/".
      {"/data/a.mkv", "/", "/mnt/nas", "/mnt/nas/data/a.mkv"},
      {"/data/a.mkv", "\\\\", "/mnt/nas/", "/mnt/nas/data/a.mkv"},
      {"data/a.mkv", "/", "/mnt/nas", "data/a.mkv"},
      // Empty prefixes leave the path as the server sent it.
      {"D:\\Media\\a.mkv", "", "/mnt/m", "D:\\Media\\a.mkv"},
      {"D:\\Media\\a.mkv", "D:\\Media", "", "D:\\Media\\a.mkv"},
      // Windows servers: backslashes become "/", behind the prefix too.
      {"D:\\Media\\Movies\\Heat (1995)\\Heat.mkv", "d:/media", "/mnt/nas", "/mnt/nas/Movies/Heat (1995)/Heat.mkv"},
      {"\\\\NAS\\Share\\TV\\Show\\e.mkv", "\\\\nas\\share\\", "/mnt/share", "/mnt/share/TV/Show/e.mkv"},
      // No match: unchanged, separators untouched.
      {"D:\\Other\\a.mkv", "D:\\Media", "/mnt/m", "D:\\Other\\a.mkv"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(remap_server_path(c.src, c.remote, c.local), c.expected)
        << c.src << " | " << c.remote << " | " << c.local;
}

TEST(DestinationPath, Table) {
  struct Case {
    std::string_view src_path, dest_dir, relative_path;
    bool preserve_structure;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/srv/movies/Heat (1995)/Heat.mkv", "/media/usb/Movies", "Heat (1995)/Heat.mkv", true, "/media/usb/Movies/Heat (1995)/Heat.mkv"},
      {"/srv/movies/Heat (1995)/Heat.mkv", "/media/usb/Movies/", "Heat (1995)/Heat.mkv", true, "/media/usb/Movies/Heat (1995)/Heat.mkv"},
      {"/srv/movies/Heat (1995)/Heat.mkv", "", "Heat (1995)/Heat.mkv", true, "Heat (1995)/Heat.mkv"},
      {"/srv/movies/Heat (1995)/Heat.mkv", "/media/usb", "/abs/Heat.mkv", true, "/abs/Heat.mkv"},
      // Flat: the server path's file name, either separator, drive dropped.
      {"/srv/movies/Heat (1995)/Heat.mkv", "/media/usb", "ignored", false, "/media/usb/Heat.mkv"},
      {"D:\\Media\\TV\\Show\\S01\\e1.mkv", "/media/usb/TV", "ignored", false, "/media/usb/TV/e1.mkv"},
      {"X:e1.mkv", "/media/usb", "ignored", false, "/media/usb/e1.mkv"},
      {"/srv/a:b.mkv", "/media/usb", "ignored", false, "/media/usb/a:b.mkv"},
      {"e1.mkv", "", "ignored", false, "e1.mkv"},
  };
  for (const Case& c : cases) {
    CopyItem item{"ep-1", "label", std::string(c.src_path), std::string(c.dest_dir),
                  std::string(c.relative_path)};
    EXPECT_EQ(destination_path(item, c.preserve_structure), c.expected) << c.src_path;
  }
}

TEST(SourcePath, OnlyLowerCaseMovieIdsTakeTheRadarrMap) {
  QueueStartRequest request;
  request.radarr_remote_prefix = "/srv";
  request.radarr_local_prefix = "/radarr";
  request.sonarr_remote_prefix = "/srv";
  request.sonarr_local_prefix = "/sonarr";
  auto source_for = [&](std::string id) {
    return source_path(CopyItem{std::move(id), "", "/srv/a.mkv", "", ""}, request);
  };
  EXPECT_EQ(source_for("movie-12"), "/radarr/a.mkv");
  EXPECT_EQ(source_for("Movie-12"), "/sonarr/a.mkv");
  EXPECT_EQ(source_for("ep-3"), "/sonarr/a.mkv");
  EXPECT_EQ(source_for("movie"), "/sonarr/a.mkv");
}

}  // namespace
}  // namespace trovella::services
