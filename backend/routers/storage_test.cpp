/*
 * Tests the scan, library and disk routes over HTTP on folder trees that each test builds in a
 * temporary directory. File contents are short strings whose lengths serve as the sizes, so the
 * expected totals can be added up from the write_file calls. Where the order of a listing depends
 * on the file system, names are compared as sets or maps; elsewhere the whole JSON answer is
 * compared. Cases that need symbolic links, a tmpfs or names that are not UTF-8 skip themselves
 * where the platform lacks them.
 */
#include "routers/storage.hpp"

#include "testing/http_test_client.hpp"
#include "testing/system.hpp"
#include "testing/test_backend.hpp"
#include "testing/tmpfs_mount.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace trovella::routers {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing::TempDir;
using testing::TestBackend;
using testing::utf8;
using testing::write_file;

// The platform's separator in scan answers.
constexpr char kSep = static_cast<char>(fs::path::preferred_separator);

// Requests `route` with `path` as its query and parses the body whatever the status was. A wrong
// status is recorded without stopping the test, but a body that is no JSON makes the parse throw,
// which fails it.
json::value get_json(const TestBackend& backend, std::string_view route, std::string_view path,
                     int status = 200) {
  auto response = testing::get(backend.port(), testing::with_query(route, "path", path));
  EXPECT_EQ(response.result_int(), status) << path << ": " << response.body();
  return json::parse(response.body());
}

TEST(StorageScan, ListsVideoFilesInWalkOrder) {
  TestBackend backend;
  TempDir dir;
  fs::path root = dir / "TV";
  // The extensions differ in letter case, and all three must count as video.
  for (std::string_view name : {"Film.MKV", "a.b.mp4", "clip.Ts"}) write_file(root / name, "123");
  // None of these is a finished video: "Film." has nothing after its dot, ".mkv" nothing before
  // it, and "Film.mkv.part" belongs to the partial copies, which fileCount leaves out.
  for (std::string_view name : {"notes.txt", "Film.mkv.part", "Film.", ".mkv"}) write_file(root / name, "x");
  write_file(root / "Show" / "e.mkv", "12345");
  write_file(root / "Show" / "Season 1" / "e2.mkv", "1234567");
  // Were the link entered, e.mkv and e2.mkv would be listed a second time and fileCount would be 7
  // instead of 5.
  bool linked = testing::make_symlink(root / "Show", root / "Linked show");  // not entered

  // The path ends in a separator here, so the scan must not add another when it joins names to it.
  // The other scan tests pass the folder without one.
  json::value scan = get_json(backend, "/api/storage/scan", utf8(root) + kSep);
  EXPECT_EQ(scan.at("fileCount"), 5);
  // Three files of 3 bytes, one of 5 and one of 7 make 21.
  EXPECT_EQ(scan.at("totalBytes"), 3 * 3 + 5 + 7);
  EXPECT_EQ(scan.at("path"), json::value(utf8(root) + kSep));
  const json::array& files = scan.at("files").as_array();
  ASSERT_EQ(files.size(), 5u);
  // The order of names within one folder is up to the file system, so the first three are compared
  // as a set. The two deeper files have fixed places, since each lies alone in its folder and a
  // folder is walked before those below it.
  std::set<std::string> top;
  for (std::size_t i = 0; i < 3; ++i) top.insert(std::string(files[i].at("name").as_string()));
  EXPECT_EQ(top, (std::set<std::string>{"Film.MKV", "a.b.mp4", "clip.Ts"}))
      << "a folder's own files come before its subfolders'";
  const std::string show = std::string("Show") + kSep, season = show + "Season 1" + kSep;
  EXPECT_EQ(files[3], (json::value{{"name", "e.mkv"}, {"path", utf8(root) + kSep + show + "e.mkv"},
                                   {"relativePath", show + "e.mkv"}, {"sizeBytes", 5},
                                   {"subtitleCount", 0}}));
  EXPECT_EQ(files[4].at("path"), json::value(utf8(root) + kSep + season + "e2.mkv"));
  EXPECT_EQ(files[4].at("relativePath"), json::value(season + "e2.mkv"));
  EXPECT_EQ(json::serialize(files[4]).find("name"), 2u) << "members in order: name first";
  if (!linked) GTEST_SKIP() << "no symbolic links here (Wine has none): a linked folder is not tried";
}

// Subtitle files are not listed as videos: each counts for the video it goes
// with, beside it under its name, or in a folder of its own below a video
// that is alone in its folder (a movie's "Subs").
TEST(StorageScan, CountsTheSubtitlesOfEachVideo) {
  TestBackend backend;
  TempDir dir;
  fs::path root = dir / "Movies";
  // Each pair is a file and the video whose count it belongs to, "" meaning none.
  // "Film.part2.en.srt" begins with the names of both videos in "Two" and must go to the longer
  // one. "Two/Subs" counts for neither, as two videos lie above it, and "other-movie.srt" for
  // none, because beside a video the name has to match even when that video is alone.
  const std::pair<std::string, std::string> files[] = {
      {"Heat (1995)/Heat.mkv", "Heat.mkv"},
      {"Heat (1995)/Heat.en.srt", "Heat.mkv"},
      {"Heat (1995)/heat.DE.forced.srt", "Heat.mkv"},
      {"Heat (1995)/Heat.en.idx", "Heat.mkv"},
      {"Heat (1995)/Heat.en.sub", "Heat.mkv"},
      {"Heat (1995)/Subs/English.srt", "Heat.mkv"},
      {"Heat (1995)/Subs/Forced/German.srt", "Heat.mkv"},
      {"Heat (1995)/other-movie.srt", ""},
      {"Heat (1995)/Heat.nfo", ""},
      {"Two/Film.mkv", "Film.mkv"},
      {"Two/Film.part2.mkv", "Film.part2.mkv"},
      {"Two/Film.part2.en.srt", "Film.part2.mkv"},
      {"Two/Film.en.srt", "Film.mkv"},
      {"Two/Subs/English.srt", ""},
      {"Extras only/Subs/x.srt", ""},
      {"loose.srt", ""},
  };
  std::map<std::string, std::int64_t> expected;
  for (const auto& [path, video] : files) {
    write_file(root / path, "12");
    // The video's own row adds 0, which still creates its entry, so a video without subtitles
    // would be expected with a count of 0. The table gives Heat.mkv 6 and the two films 1 each.
    if (!video.empty()) expected[video] += path.ends_with(".mkv") ? 0 : 1;
  }
  json::value scan = get_json(backend, "/api/storage/scan", utf8(root));
  EXPECT_EQ(scan.at("fileCount"), 3);
  // Each file holds 2 bytes and only the three videos are added up; subtitles add nothing to the
  // total.
  EXPECT_EQ(scan.at("totalBytes"), 6);
  // Keyed by file name without its folder, so no two videos in the table may share a name.
  std::map<std::string, std::int64_t> counts;
  for (const json::value& file : scan.at("files").as_array())
    counts[std::string(file.at("name").as_string())] = file.at("subtitleCount").as_int64();
  EXPECT_EQ(counts, expected);
}

// Sizes are read through links; a link that leads nowhere fails the scan.
TEST(StorageScan, FollowsLinksToFiles) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "TV" / "real.mkv", "123");
  if (!testing::make_symlink(dir / "TV" / "real.mkv", dir / "TV" / "linked.mkv"))
    GTEST_SKIP() << "no symbolic links here (Wine has none)";
  json::value scan = get_json(backend, "/api/storage/scan", utf8(dir / "TV"));
  EXPECT_EQ(scan.at("fileCount"), 2);
  // The link counts as a file of its own with the size of its target, so the same 3 bytes are
  // added twice.
  EXPECT_EQ(scan.at("totalBytes"), 6);

  testing::make_symlink(dir / "TV" / "gone.mkv", dir / "TV" / "dangling.mkv");
  // Fetched without get_json, which would try to parse the body of the failed request as JSON.
  auto response =
      testing::get(backend.port(), testing::with_query("/api/storage/scan", "path", utf8(dir / "TV")));
  EXPECT_EQ(response.result_int(), 500);
}

// The partial copies of video files that copies left are listed apart, with
// their sizes: they take room, but are no files to watch. Their records
// beside them, and partial files of other files, are not listed.
TEST(StorageScan, ListsPartialCopiesApart) {
  TestBackend backend;
  TempDir dir;
  fs::path root = dir / "Movies";
  write_file(root / "Heat (1995)" / "Heat.mkv", "finished");
  // Removing ".part" leaves "Alien.MKV", a video name in any letter case, so this is a partial
  // copy. The same step leaves "notes.txt" and an empty name for the last two files below, which
  // are no videos, and the ".source" file does not end in ".part" at all.
  write_file(root / "Alien (1979)" / "Alien.MKV.part", "half");
  write_file(root / "Alien (1979)" / "Alien.MKV.part.source", "trovella-part 2 ...");
  write_file(root / "notes.txt.part", "not a video");
  write_file(root / ".part", "no name");

  json::value scan = get_json(backend, "/api/storage/scan", utf8(root));
  EXPECT_EQ(scan.at("fileCount"), 1);
  EXPECT_EQ(scan.at("totalBytes"), 8);
  EXPECT_EQ(scan.at("files").at(0).at("name"), "Heat.mkv");
  const std::string alien = std::string("Alien (1979)") + kSep + "Alien.MKV.part";
  // Partial files share the record type of finished ones, so they carry a subtitleCount too. It
  // stays 0, because subtitles are tallied for finished videos only.
  EXPECT_EQ(scan.at("partialFiles"),
            (json::array{{{"name", "Alien.MKV.part"}, {"path", utf8(root) + kSep + alien},
                          {"relativePath", alien}, {"sizeBytes", 4}, {"subtitleCount", 0}}}));
  EXPECT_EQ(scan.at("partialBytes"), 4);
}

TEST(StorageLibrary, GroupsBySeriesAndSeason) {
  TestBackend backend;
  TempDir dir;
  fs::path root = dir / "TV";
  // Lies directly in the folder asked for, so it belongs to no series and its byte is missing from
  // the total of 13.
  write_file(root / "loose.mkv", "1");
  write_file(root / "Show A" / "e1.mkv", "22");
  write_file(root / "Show A" / "Season 1" / "e2.mkv", "333");
  // Deeper than the season folder, so it joins "Season 1", whose files then add up to 3 + 4 + 1 +
  // 1 = 9.
  write_file(root / "Show A" / "Season 1" / "Extras" / "e3.mkv", "4444");
  write_file(root / "Show A" / "Season 1" / "B.mkv", "1");
  write_file(root / "Show A" / "Season 1" / "a.mkv", "1");
  write_file(root / "Show A" / "Season 10" / "x.mp4", "1");
  write_file(root / "Show A" / "Season 2" / "x.mp4", "1");
  write_file(root / "Only notes" / "notes.txt", "text");

  json::value library = get_json(backend, "/api/storage/library", utf8(root));
  // Files are sorted by byte value within each folder, which puts "B.mkv" before "a.mkv", and
  // those of "Extras" follow because that folder is walked later. Seasons are compared as text, so
  // "Season 10" comes before "Season 2". "Only notes" has no video and gets no entry.
  json::value expected = json::parse(R"({"shows": [{"name": "Show A", "sizeBytes": 13, "seasons": [
      {"name": "Episodes", "sizeBytes": 2, "files": [{"name": "e1.mkv", "sizeBytes": 2}]},
      {"name": "Season 1", "sizeBytes": 9, "files": [{"name": "B.mkv", "sizeBytes": 1},
          {"name": "a.mkv", "sizeBytes": 1}, {"name": "e2.mkv", "sizeBytes": 3},
          {"name": "e3.mkv", "sizeBytes": 4}]},
      {"name": "Season 10", "sizeBytes": 1, "files": [{"name": "x.mp4", "sizeBytes": 1}]},
      {"name": "Season 2", "sizeBytes": 1, "files": [{"name": "x.mp4", "sizeBytes": 1}]}]}],
    "totalBytes": 13, "path": ""})");
  // The temporary folder's path is known only at run time, so it replaces the "" of the literal.
  expected.at("path") = utf8(root);
  EXPECT_EQ(library, expected);
}

TEST(StorageLibrary, SeriesSortIgnoringLetterCase) {
  TestBackend backend;
  TempDir dir;
  // On Windows "Alpha" and "alpha" are one folder, which keeps the spelling it was created with,
  // so only three series remain there.
  for (std::string_view series : {"beta", "Alpha", "alpha", "Zulu"}) write_file(dir / "TV" / series / "e.mkv", "1");
  json::value library = get_json(backend, "/api/storage/library", utf8(dir / "TV"));
  std::vector<std::string> names;
  for (const auto& show : library.at("shows").as_array())
    names.emplace_back(show.at("name").as_string());
  if (testing::kWindows) {
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Zulu"})) << "alpha is Alpha there";
    return;
  }
  ASSERT_EQ(names.size(), 4u);
  // The two names are equal once case is ignored, and the stable sort leaves them in walk order,
  // which the file system decides. Only their place before "beta" is certain.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"Alpha", "alpha"}));
  EXPECT_EQ(names[2], "beta");
  EXPECT_EQ(names[3], "Zulu");
}

TEST(StorageRoutes, AbsentPathsAndFilesAnswerEmpty) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "file.mkv", "1");
  // Covers a missing folder, an empty path and a path that is a file. An empty `path` still counts
  // as given and answers an empty list, whereas leaving the parameter out is the 422 checked
  // below.
  for (std::string path : {utf8(dir / "missing"), std::string(), utf8(dir / "file.mkv")}) {
    EXPECT_EQ(get_json(backend, "/api/storage/scan", path),
              (json::value{{"fileCount", 0}, {"totalBytes", 0}, {"files", json::array{}}, {"path", path},
                           {"partialFiles", json::array{}}, {"partialBytes", 0}}));
    EXPECT_EQ(get_json(backend, "/api/storage/library", path),
              (json::value{{"shows", json::array{}}, {"totalBytes", 0}, {"path", path}}));
  }
  for (std::string_view route : {"/api/storage/disk", "/api/storage/scan", "/api/storage/library"}) {
    auto response = testing::get(backend.port(), route);
    EXPECT_EQ(response.result_int(), 422) << route;
    auto problem = json::parse(response.body()).at("detail").at(0);
    EXPECT_EQ(problem.at("type"), "missing");
    EXPECT_EQ(problem.at("loc"), (json::array{"query", "path"}));
  }
}

// Names that are not UTF-8 come out with U+FFFD in place of what is not:
// every answer is UTF-8 (get_json reads it as such).
TEST(StorageRoutes, NamesThatAreNotUtf8) {
  TestBackend backend;
  const std::string bad = "\xef\xbf\xbd";
  // The stray byte comes from the query itself and is echoed in the error text, so the replacement
  // has to cover messages as well as file names.
  EXPECT_EQ(get_json(backend, "/api/storage/disk", "nowhere\xe9", 404),
            (json::value{{"detail", "Path not found: nowhere" + bad}}));
  if (testing::kWindows) GTEST_SKIP() << "Windows names are UTF-16: no file name holds bytes that are not UTF-8";
  TempDir dir;
  fs::path root = dir / "TV\xff";
  write_file(root / "Show\xe9" / "caf\xe9.mkv", "12");
  const std::string root_text = (dir / "TV").string() + bad;

  // The query carries the folder's raw bytes, because the replaced text would name a folder that
  // does not exist. Only the answer is converted, so the lookup on disk still succeeds.
  json::value scan = get_json(backend, "/api/storage/scan", root.string());
  EXPECT_EQ(scan.at("path"), json::value(root_text));
  // Plain slashes will do as separators here, since Windows has been skipped above.
  EXPECT_EQ(scan.at("files").at(0), (json::value{{"name", "caf" + bad + ".mkv"},
                                                 {"path", root_text + "/Show" + bad + "/caf" + bad + ".mkv"},
                                                 {"relativePath", "Show" + bad + "/caf" + bad + ".mkv"},
                                                 {"sizeBytes", 2},
                                                 {"subtitleCount", 0}}));
  json::value library = get_json(backend, "/api/storage/library", root.string());
  EXPECT_EQ(library.at("shows").at(0).at("name"), json::value("Show" + bad));
  EXPECT_EQ(library.at("shows").at(0).at("seasons").at(0).at("files").at(0).at("name"), json::value("caf" + bad + ".mkv"));
  EXPECT_EQ(get_json(backend, "/api/storage/disk", root.string()).at("path"), json::value(root_text));
}

TEST(StorageDisk, FiguresOfTheNearestExistingFolder) {
  TestBackend backend;
  TempDir dir;
  // A drive of its own keeps other programs' writes from changing the figures between the requests
  // and the reference reading.
  testing::TmpfsMount drive(dir / "drive", 4 * 1024 * 1024);
  if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  write_file(drive.path() / "Movies" / "a.mkv", std::string(100'000, 'a'));
  // Read after the file is written; from here on nothing may be written to the drive, or the
  // answers would no longer match.
  fs::space_info space = fs::space(drive.path());
  auto expected = [&](const std::string& path) {
    auto total = static_cast<std::int64_t>(space.capacity), free = static_cast<std::int64_t>(space.available);
    return json::value{{"totalBytes", total}, {"usedBytes", total - free}, {"freeBytes", free}, {"path", path}};
  };
  // The mount point, a file on it and a folder not yet created all get the same figures, each with
  // the path as it was asked for. For the last, the nearest existing folder is the mount point.
  for (std::string path : {utf8(drive.path()), utf8(drive.path() / "Movies" / "a.mkv"),
                           utf8(drive.path() / "New Folder" / "deeper")})
    EXPECT_EQ(get_json(backend, "/api/storage/disk", path), expected(path));
  // Makes sure that usedBytes was not simply 0 in the comparisons above.
  EXPECT_LT(space.available, space.capacity);

  // Neither text has an existing folder above it to fall back on, unlike "New Folder/deeper", so
  // both answer 404.
  for (std::string path : {"no-such-relative-folder", ""})
    EXPECT_EQ(get_json(backend, "/api/storage/disk", path, 404),
              (json::value{{"detail", "Path not found: " + path}}));
}

}  // namespace
}  // namespace trovella::routers
