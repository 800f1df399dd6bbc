/*
 * Checks which subtitle files are found for a video, and the paths they are read from and written
 * to. The search tests lay out real files in a temporary folder, run find_subtitle_files on them
 * and compare the relative paths in sorted order. The tests of the queue item and of the
 * destinations work on path text alone and need no files.
 */
#include "services/subtitle_files.hpp"

#include "testing/system.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace trovella::services {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::utf8;
using testing::write_file;

// The video's name without its extension. The tests add endings to it, so a subtitle matches only
// when a dot follows directly.
const std::string kVideo = "Heat (1995) Bluray-1080p";

// Uses the machine's real file system, so letter case and separators behave as they do on the
// platform the test runs on.
std::vector<SubtitleFile> find_on_disk(const SubtitleSearch& search) {
  return find_subtitle_files(platform::system_file_system(), search);
}

std::vector<std::string> relative_paths(const std::vector<SubtitleFile>& files) {
  std::vector<std::string> paths;
  for (const SubtitleFile& file : files) paths.push_back(file.relative_path);
  return paths;
}

TEST(SubtitleFiles, BesideTheVideoUnderItsName) {
  TempDir dir;
  fs::path movie = dir / "Heat (1995)";
  struct Case {
    std::string name;
    bool found;
  };
  // The refused names each break one rule: ".en.srt.part" has another last extension, "X.en.srt"
  // has no dot after the video's name, and "Heat (1995).en.srt" carries only the start of that
  // name.
  const Case cases[] = {
      {kVideo + ".en.srt", true},
      {kVideo + ".de.forced.srt", true},
      {kVideo + ".en.idx", true},
      {kVideo + ".en.sub", true},
      {kVideo + ".srt", true},
      {kVideo + ".ass", true},
      {kVideo + ".ssa", true},
      {kVideo + ".vtt", true},
      {kVideo + ".sup", true},
      {"heat (1995) BLURAY-1080P.Fr.SRT", true},
      {kVideo + ".nfo", false},
      {kVideo + ".txt", false},
      {kVideo + ".en.srt.part", false},
      {kVideo + "X.en.srt", false},
      {"Heat (1995).en.srt", false},
      {"other-movie.srt", false},
  };
  write_file(movie / (kVideo + ".mkv"), "video");
  // Each file holds its own name as content, so its expected size is the length of that name; the
  // last check of this test relies on it.
  for (const Case& c : cases) write_file(movie / c.name, c.name);
  // Its name fits in every way, so only its not being a plain file keeps it out.
  fs::create_directories(movie / (kVideo + ".es.srt"));  // a folder, not a file
  write_file(movie / "Subs" / (kVideo + ".it.srt"), "below: only Radarr tells");

  // Only the video is given. The empty movie folder then stands for the video's folder, and with
  // no listed files nothing below that folder is looked at.
  std::vector<SubtitleFile> found = find_on_disk({utf8(movie / (kVideo + ".mkv"))});
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.found) expected.push_back(c.name);
  // Plain byte order, as the search sorts too: names that start with "H" come before the one that
  // starts with "h".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(relative_paths(found), expected);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].path, utf8(movie / found[0].relative_path));
  EXPECT_EQ(found[0].size_bytes, static_cast<std::int64_t>(found[0].relative_path.size()));
}

// Letters outside ASCII are folded where file names fold them: on Windows.
TEST(SubtitleFiles, LetterCaseBeyondAscii) {
  TempDir dir;
  write_file(dir / "Café.mkv", "video");
  write_file(dir / "café.en.srt", "ASCII case ignored");
  write_file(dir / "CAFÉ.de.srt", "É against é");
  std::vector<std::string> expected = {"café.en.srt"};
  // Goes first because "C" sorts before "c". Elsewhere the É and é differ, and the file belongs to
  // another name.
  if (testing::kWindows) expected.insert(expected.begin(), "CAFÉ.de.srt");
  EXPECT_EQ(relative_paths(find_on_disk({utf8(dir / "Café.mkv")})), expected);
}

TEST(SubtitleFiles, ListedByRadarrBelowTheMovieFolder) {
  TempDir dir;
  fs::path movie = dir / "Heat (1995)";
  write_file(movie / (kVideo + ".mkv"), "video");
  write_file(movie / (kVideo + ".en.srt"), "beside");
  write_file(movie / "Subs" / "English.srt", "english");
  write_file(movie / "Subs" / "Forced.srt", "forced");
  write_file(movie / "Subs" / "Deep.srt", "deep");
  write_file(dir / "outside.srt", "not the movie's");
  struct Case {
    std::string listed;
    std::string relative;  // "" when left out
    bool warned = false;
  };
  // Three outcomes are told apart: a file found under its relative path, a file left out silently
  // because it is a duplicate, missing or a folder, and a path refused with a warning. Both
  // separators are tried on every platform, since the list may come from a server on Windows.
  const Case cases[] = {
      {"Subs/English.srt", "Subs/English.srt"},
      {"Subs\\Forced.srt", "Subs/Forced.srt"},
      {"./Subs//./Deep.srt", "Subs/Deep.srt"},
      {kVideo + ".en.srt", ""},  // found beside the video already
      {kVideo + ".fr.srt", ""},  // not on disk
      {"Subs", ""},              // a folder
      {"../outside.srt", "", true},
      {"Subs/../../outside.srt", "", true},
      {"/outside.srt", "", true},
      {"\\outside.srt", "", true},
      {"C:\\outside.srt", "", true},
      {"", "", true},
  };
  std::vector<std::string> listed;
  for (const Case& c : cases) listed.push_back(c.listed);
  // Has to exist before the search runs, so that the warnings are captured.
  testing::LogCapture log;
  std::vector<SubtitleFile> found = find_on_disk({utf8(movie / (kVideo + ".mkv")), listed, utf8(movie)});

  // The file beside the video comes from the folder scan. Radarr lists it as well, but it must
  // appear only once, so its case adds nothing here.
  std::vector<std::string> expected = {kVideo + ".en.srt"};
  for (const Case& c : cases)
    if (!c.relative.empty()) expected.push_back(c.relative);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(relative_paths(found), expected);
  for (const SubtitleFile& file : found) {
    // The entry listed with a backslash must lead to the real file in "Subs", not to a file with a
    // backslash in its name.
    if (file.relative_path == "Subs/Forced.srt") {
      EXPECT_EQ(file.path, utf8(movie / "Subs" / "Forced.srt"));
    }
  }

  auto warnings = log.lines();
  // Keeps only the warnings of the log "queue", so other lines cannot upset the count.
  std::erase_if(warnings, [](const std::string& line) { return line.find("[WARNING] queue:") == std::string::npos; });
  std::size_t expected_warnings = 0;
  // A bool adds 0 or 1; the six refused paths give six warnings, one for each.
  for (const Case& c : cases) expected_warnings += c.warned;
  EXPECT_EQ(warnings.size(), expected_warnings);
}

// Radarr's paths are relative to the movie's folder, the copy's to the
// video's: a video in a folder below the movie's takes what lies there by its
// path below, and what lies elsewhere beside it.
TEST(SubtitleFiles, AVideoBelowTheMovieFolder) {
  TempDir dir;
  fs::path movie = dir / "Film (2001)";
  write_file(movie / "CD1" / "Film.mkv", "video");
  write_file(movie / "CD1" / "Film.en.srt", "beside");
  write_file(movie / "CD1" / "Subs" / "Deep.srt", "below the video");
  write_file(movie / "Subs" / "English.srt", "beside the movie's folder");
  // "CD1/Film.en.srt" loses its "CD1" and so meets the file already found beside the video, which
  // leaves three results from four finds.
  std::vector<SubtitleFile> found = find_on_disk(
      {utf8(movie / "CD1" / "Film.mkv"), {"CD1/Film.en.srt", "CD1/Subs/Deep.srt", "Subs/English.srt"}, utf8(movie)});
  EXPECT_EQ(relative_paths(found), (std::vector<std::string>{"English.srt", "Film.en.srt", "Subs/Deep.srt"}));
  // Only the relative path was shortened to "English.srt"; the file is still read from "Subs" in
  // the movie's folder.
  EXPECT_EQ(found[0].path, utf8(movie / "Subs" / "English.srt"));
}

TEST(SubtitleFiles, SearchOfAQueueItem) {
  TempDir dir;
  QueueStartRequest request;
  request.radarr_remote_prefix = "/srv/movies";
  request.radarr_local_prefix = utf8(dir / "movies");
  // The last value is the movie's folder as the server names it. It lies above the video's own
  // folder "CD1" and needs the same prefix exchanged.
  CopyItem movie{"movie-1", "Heat", "/srv/movies/Heat (1995)/CD1/Heat.mkv", "", "", "/srv/movies/Heat (1995)"};
  SubtitleSearch search = subtitle_search(movie, request, {"Subs/English.srt"});
  EXPECT_EQ(search.video, source_path(movie, request));
  EXPECT_EQ(search.movie_folder, utf8(dir / "movies" / "Heat (1995)")) << "mapped like the video";
  EXPECT_EQ(search.listed, std::vector<std::string>{"Subs/English.srt"});

  // An empty folder must come back empty and not as the local prefix, or the search would start in
  // the wrong folder.
  movie.movie_folder.clear();
  EXPECT_EQ(subtitle_search(movie, request, {}).movie_folder, "") << "the video's folder stands for it";
}

struct DestinationCase {
  std::string_view video;
  std::string_view relative;
  std::string_view expected;
};
// "Heat.mkv" has no parent folder, so the subtitle's name stands alone, without a leading
// separator.
constexpr DestinationCase kPosixDestinations[] = {
    {"/drive/Movies/Heat (1995)/Heat.mkv", "Heat.en.srt", "/drive/Movies/Heat (1995)/Heat.en.srt"},
    {"/drive/Movies/Heat (1995)/Heat.mkv", "Subs/English.srt", "/drive/Movies/Heat (1995)/Subs/English.srt"},
    {"/drive/Movies/Heat.mkv", "Subs/English.srt", "/drive/Movies/Subs/English.srt"},
    {"Heat.mkv", "Heat.en.srt", "Heat.en.srt"},
};
// Joining adds a "\" only between the two parts and leaves the separators inside them alone, hence
// "E:/Movies/Heat (1995)\Subs/English.srt". After a bare drive none is added: "E:Heat.mkv" gives
// "E:Heat.en.srt", still relative to the drive's current folder.
constexpr DestinationCase kWindowsDestinations[] = {
    {"E:\\Movies\\Heat (1995)\\Heat.mkv", "Heat.en.srt", "E:\\Movies\\Heat (1995)\\Heat.en.srt"},
    {"E:\\Movies\\Heat (1995)\\Heat.mkv", "Subs/English.srt", "E:\\Movies\\Heat (1995)\\Subs/English.srt"},
    {"E:/Movies/Heat (1995)/Heat.mkv", "Subs/English.srt", "E:/Movies/Heat (1995)\\Subs/English.srt"},
    {"E:Heat.mkv", "Heat.en.srt", "E:Heat.en.srt"},
    {"\\\\nas\\share\\Heat.mkv", "Heat.en.srt", "\\\\nas\\share\\Heat.en.srt"},
};

TEST(SubtitleFiles, DestinationBesideTheVideo) {
  using Cases = std::span<const DestinationCase>;
  // The tables differ in length and so in type; as spans they can share one conditional
  // expression. Each runs only on its own platform, because a backslash is an ordinary character
  // in a POSIX path.
  for (const DestinationCase& c : testing::kWindows ? Cases(kWindowsDestinations) : Cases(kPosixDestinations))
    EXPECT_EQ(subtitle_destination(c.video, c.relative), c.expected) << c.video << " | " << c.relative;
}

}  // namespace
}  // namespace trovella::services
