/*
 * Takes names outside ASCII through text, path and disk and back, and expects the same UTF-8 bytes
 * at the end, then checks case folding, whose result depends on the system.
 */
#include "platform/utf8_paths.hpp"

#include "platform/files.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace trovella::platform {
namespace {

// Accented, non-Latin and beyond the 16-bit range.
constexpr std::string_view kNames[] = {"Am\xc3\xa9lie", "S\xc3\xa9rie \xe6\x97\xa5\xe6\x9c\xac",
                                       "\xf0\x9f\x8e\xac Filme"};

TEST(Utf8Paths, NamesReachTheFileSystemAndComeBack) {
  testing::TempDir dir;
  for (std::string_view name : kNames) {
    // The name is that of a folder with the file inside, so listing the temporary folder must show
    // the name itself.
    std::string text = testing::utf8(dir.path()) + "/" + std::string(name) + "/a.mkv";
    std::filesystem::path path = path_from_utf8(text);
    testing::write_file(path, "abc");
    EXPECT_EQ(utf8_from_path(path), text);
    EXPECT_EQ(platform::file_size(path), 3);
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      listed |= utf8_from_path(entry.path().filename()) == name;
    EXPECT_TRUE(listed) << name << ": the system lists the name as it was written";
  }
  EXPECT_EQ(utf8_from_path(path_from_utf8("")), "");
}

TEST(Utf8Paths, LetterCaseFoldsWhereNamesIgnoreIt) {
  std::filesystem::path upper = fold_name_case(path_from_utf8("E:/Filme/\xc3\x89t\xc3\xa9.mkv"));
  std::filesystem::path lower = fold_name_case(path_from_utf8("e:/filme/\xc3\xa9t\xc3\xa9.MKV"));
  // The two spellings also differ in an accented letter, so folding ASCII letters alone would not
  // make them equal on Windows.
  EXPECT_EQ(upper == lower, testing::kWindows);
}

}  // namespace
}  // namespace trovella::platform
