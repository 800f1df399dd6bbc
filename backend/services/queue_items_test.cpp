#include "services/queue_items.hpp"

#include "testing/system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>

namespace trovella::services {
namespace {

// `text` with each "|" made the host's separator, which a remapped path has
// behind its local prefix.
std::string with_host_separators(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '|',
               static_cast<char>(std::filesystem::path::preferred_separator));
  return result;
}

// Expectations write the host's separator, "/" or "\\", as "|".
TEST(Remap, Table) {
  struct Case {
    std::string_view src, remote, local, expected;
  };
  const Case cases[] = {
      // The prefix matches whole components, in any letter case.
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/data/media/", "/mnt/m/", "/mnt/m|movies|Heat (1995)|Heat.mkv"},
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/DATA/Media", "/mnt/m", "/mnt/m|movies|Heat (1995)|Heat.mkv"},
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/data/med", "/mnt/m", "/data/media/movies/Heat (1995)/Heat.mkv"},
      {"/Data/Media/Movies/x.mkv", "/data/media", "/mnt/m", "/mnt/m|Movies|x.mkv"},
      // The whole path equal to the prefix.
      {"/data/media", "/data/media///", "/mnt/m", "/mnt/m"},
      // Trailing separators of either kind on the local prefix.
      {"/data/media/a.mkv", "/data/media", "/mnt/m/\\/", "/mnt/m|a.mkv"},
      // A prefix of only separators matches every path that starts with "/".
      {"/data/a.mkv", "/", "/mnt/nas", "/mnt/nas|data|a.mkv"},
      {"/data/a.mkv", "\\\\", "/mnt/nas/", "/mnt/nas|data|a.mkv"},
      {"data/a.mkv", "/", "/mnt/nas", "data/a.mkv"},
      // Empty prefixes leave the path as the server sent it.
      {"D:\\Media\\a.mkv", "", "/mnt/m", "D:\\Media\\a.mkv"},
      {"D:\\Media\\a.mkv", "D:\\Media", "", "D:\\Media\\a.mkv"},
      // Windows servers: backslashes become "/", behind the prefix too.
      {"D:\\Media\\Movies\\Heat (1995)\\Heat.mkv", "d:/media", "/mnt/nas", "/mnt/nas|Movies|Heat (1995)|Heat.mkv"},
      {"\\\\NAS\\Share\\TV\\Show\\e.mkv", "\\\\nas\\share\\", "/mnt/share", "/mnt/share|TV|Show|e.mkv"},
      // No match: unchanged, separators untouched.
      {"D:\\Other\\a.mkv", "D:\\Media", "/mnt/m", "D:\\Other\\a.mkv"},
      // A drive as the local prefix, as on Windows.
      {"/data/media/movies/Heat (1995)/Heat.mkv", "/data/media/", "M:\\", "M:|movies|Heat (1995)|Heat.mkv"},
      {"/data/media/Am\xc3\xa9lie/a.mkv", "/DATA/MEDIA", "\\\\nas\\share", "\\\\nas\\share|Am\xc3\xa9lie|a.mkv"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(remap_server_path(c.src, c.remote, c.local), with_host_separators(c.expected))
        << c.src << " | " << c.remote << " | " << c.local;
}

struct DestinationCase {
  std::string_view src_path, dest_dir, relative_path;
  bool preserve_structure;
  std::string_view expected;
};

// Joined by POSIX rules.
constexpr DestinationCase kPosixDestinations[] = {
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

// Joined by Windows rules: a backslash between the parts unless the first is
// empty, ends in a separator or is a bare drive; a second part that starts
// with a separator keeps only the first part's drive; one with another drive
// replaces the first. Separators inside the relative path stay as they are.
constexpr DestinationCase kWindowsDestinations[] = {
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:\\Movies", "Heat (1995)/Heat.mkv", true, "E:\\Movies\\Heat (1995)/Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:/Movies/", "Heat (1995)/Heat.mkv", true, "E:/Movies/Heat (1995)/Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:\\", "Heat (1995)/Heat.mkv", true, "E:\\Heat (1995)/Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:", "Heat (1995)/Heat.mkv", true, "E:Heat (1995)/Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "", "Heat (1995)/Heat.mkv", true, "Heat (1995)/Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:\\Movies", "\\abs\\Heat.mkv", true, "E:\\abs\\Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:\\Movies", "F:\\Heat.mkv", true, "F:\\Heat.mkv"},
    {"/srv/movies/Heat (1995)/Heat.mkv", "\\\\nas\\share", "Heat.mkv", true, "\\\\nas\\share\\Heat.mkv"},
    {"/srv/movies/Am\xc3\xa9lie/Am\xc3\xa9lie.mkv", "E:\\Filme Sch\xc3\xb6n", "Am\xc3\xa9lie/Am\xc3\xa9lie.mkv", true,
     "E:\\Filme Sch\xc3\xb6n\\Am\xc3\xa9lie/Am\xc3\xa9lie.mkv"},
    // Flat: the server path's file name, either separator, drive dropped.
    {"/srv/movies/Heat (1995)/Heat.mkv", "E:\\TV", "ignored", false, "E:\\TV\\Heat.mkv"},
    {"D:\\Media\\TV\\Show\\S01\\e1.mkv", "E:\\TV", "ignored", false, "E:\\TV\\e1.mkv"},
    {"X:e1.mkv", "E:", "ignored", false, "E:e1.mkv"},
    {"e1.mkv", "", "ignored", false, "e1.mkv"},
};

TEST(DestinationPath, Table) {
  using Cases = std::span<const DestinationCase>;
  for (const DestinationCase& c : testing::kWindows ? Cases(kWindowsDestinations)
                                                    : Cases(kPosixDestinations)) {
    CopyItem item{"ep-1", "label", std::string(c.src_path), std::string(c.dest_dir),
                  std::string(c.relative_path)};
    EXPECT_EQ(destination_path(item, c.preserve_structure), c.expected)
        << c.src_path << " | " << c.dest_dir << " | " << c.relative_path;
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
  EXPECT_EQ(source_for("movie-12"), with_host_separators("/radarr|a.mkv"));
  EXPECT_EQ(source_for("Movie-12"), with_host_separators("/sonarr|a.mkv"));
  EXPECT_EQ(source_for("ep-3"), with_host_separators("/sonarr|a.mkv"));
  EXPECT_EQ(source_for("movie"), with_host_separators("/sonarr|a.mkv"));
}

}  // namespace
}  // namespace trovella::services
