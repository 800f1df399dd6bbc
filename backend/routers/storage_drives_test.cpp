/*
 * Checks the volume list and the refusals of the eject route over HTTP. The figures in the list
 * are compared with what the file system itself reports, for the machine's own drives and for
 * small ones mounted by the test. Mounting may be impossible where the tests run, so those parts
 * skip themselves or fall back to a plain temporary folder. The eject cases here all end in a
 * refusal, so no drive is ejected.
 */
#include "routers/storage_drives.hpp"

#include "testing/http_test_client.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_backend.hpp"
#include "testing/tmpfs_mount.hpp"
#ifndef _WIN32
#include "testing/loop_drive.hpp"
#endif

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing::TempDir;
using testing::TestBackend;
using testing::utf8;

// Uses EXPECT rather than ASSERT, since GoogleTest's ASSERT macros work only in functions that
// return void.
json::array volumes(const TestBackend& backend) {
  auto response = testing::get(backend.port(), "/api/storage/volumes");
  EXPECT_EQ(response.result_int(), 200) << response.body();
  return json::parse(response.body()).as_array();
}

// The result points into `list`, which must therefore outlive it; null means that no volume has
// exactly this path.
const json::value* volume_at(const json::array& list, const std::string& path) {
  for (const json::value& volume : list)
    if (volume.at("path") == json::value(path)) return &volume;
  return nullptr;
}

// Reads the figures when called, so nothing may write to the drive between the request and this
// call. Free space is `available`, what an ordinary user may fill, which can be less than `free`.
json::value expected_volume(const fs::path& root, const std::string& label) {
  fs::space_info space = fs::space(root);
  return {{"path", utf8(root)},
          {"label", label},
          {"totalBytes", static_cast<std::int64_t>(space.capacity)},
          {"freeBytes", static_cast<std::int64_t>(space.available)},
          {"removable", false}};
}

std::pair<int, std::string> eject(const TestBackend& backend, std::string body) {
  auto response = testing::post(backend.port(), "/api/storage/eject", std::move(body));
  return {response.result_int(), response.body()};
}

TEST(StorageVolumes, ListsTheDrivesOfThisMachineWithTheirFigures) {
  TestBackend backend;
  json::array list = volumes(backend);
  ASSERT_FALSE(list.empty());
  for (const json::value& volume : list) {
    EXPECT_GT(volume.at("totalBytes").as_int64(), 0) << volume;
    EXPECT_LE(volume.at("freeBytes").as_int64(), volume.at("totalBytes").as_int64()) << volume;
    // The text begins with {" and so the first member's name starts at index 2.
    EXPECT_EQ(json::serialize(volume).find("path"), 2u) << "members in order, path first";
  }
  if (testing::kWindows) {
    // Wine's drive C: is a folder of the prefix, on no removable drive.
    const json::value* drive = volume_at(list, "C:\\");
    ASSERT_TRUE(drive) << json::serialize(list);
    fs::space_info space = fs::space("C:\\");
    EXPECT_EQ(drive->at("totalBytes"), static_cast<std::int64_t>(space.capacity));
    EXPECT_EQ(drive->at("removable"), false);
    return;
  }
  for (const json::value& volume : list) {
    std::string path(volume.at("path").as_string());
    // The slash at the end of "/run/" limits that entry to mounts below the folder, while the
    // other three also match the folder itself.
    for (std::string_view system : {"/proc", "/sys", "/dev", "/run/"})
      EXPECT_FALSE(path.starts_with(system)) << path;
  }
}

#ifndef _WIN32
TEST(StorageVolumes, DrivesMountedMeanwhileAppearAndReadOnlyOnesDoNot) {
  TestBackend backend;
  TempDir dir;
  testing::TmpfsMount stick(dir / "stick", 8 * 1024 * 1024);
  if (!stick.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The file takes up room, so free and total differ and an answer that mixed them up would fail.
  testing::write_file(stick.path() / "film.mkv", std::string(300'000, 'f'));
  // The folder's name contains a space, which Linux mount tables write as \040; the listed path
  // must have the plain space again.
  testing::LoopDrive drive(dir / "holiday drive", 32 * 1024 * 1024, "Holiday Drive");

  json::array list = volumes(backend);
  const json::value* tmpfs = volume_at(list, utf8(stick.path()));
  ASSERT_TRUE(tmpfs) << json::serialize(list);
  EXPECT_EQ(*tmpfs, expected_volume(stick.path(), ""));
  EXPECT_LT(tmpfs->at("freeBytes").as_int64(), tmpfs->at("totalBytes").as_int64());
  if (drive.mounted()) {
    const json::value* loop = volume_at(list, utf8(drive.path()));
    ASSERT_TRUE(loop) << json::serialize(list);
    // The label comes from udev's links, which exist once udev knows the device.
    EXPECT_EQ(*loop, expected_volume(drive.path(), drive.known_to_udev() ? "Holiday Drive" : ""));
  }

  stick.remount_read_only();
  EXPECT_FALSE(volume_at(volumes(backend), utf8(stick.path()))) << "nothing can be copied there";
  // Skipping only here lets the tmpfs checks above count even where no loop device can be mounted.
  if (!drive.mounted()) GTEST_SKIP() << "the loop-device image was not tried: " << drive.why_not();
}
#endif

TEST(StorageEject, RefusesWhatLiesOnNoRemovableDrive) {
  TestBackend backend;
  TempDir dir;
  testing::TmpfsMount fixed(dir / "fixed", 1024 * 1024);
  // "Movies" is not created, so the refusal is also tried for a path that does not exist on a
  // mounted volume.
  fs::path on_no_removable = fixed.mounted() ? fixed.path() / "Movies" : dir.path();
  for (std::string path : {utf8(on_no_removable), std::string("no-such-relative-folder")}) {
    json::value body = {{"path", path}};
    auto [status, answer] = eject(backend, json::serialize(body));
    EXPECT_EQ(status, 400) << path;
    EXPECT_EQ(json::parse(answer), (json::value{{"detail", path + " is not on a removable drive"}}));
  }
  // A body without `path` fails validation, hence 422 with the field's location instead of the
  // handler's own 400.
  auto [status, answer] = eject(backend, "{}");
  EXPECT_EQ(status, 422) << answer;
  EXPECT_EQ(json::parse(answer).at("detail").at(0).at("loc"), (json::array{"body", "path"}));
}

}  // namespace
}  // namespace trovella::routers
