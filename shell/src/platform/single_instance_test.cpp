/*
 * Plays both sides of the handover in one process, on temporary folders. Each test takes a
 * folder's lock, then asks as a later start would. The callback runs on the lock's own thread, and
 * asking returns only after it has, so results can be checked without polling.
 */
#include "platform/single_instance.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace trovella::shell::platform {
namespace {

using namespace std::chrono_literals;
using trovella::testing::TempDir;

TEST(SingleInstance, ALaterStartIsHeardByTheInstanceThatHoldsTheLock) {
  TempDir dir;
#ifndef _WIN32
  // Left by an instance that was killed.
  trovella::testing::write_file(dir / "instance.socket", "");
#endif
  std::unique_ptr<InstanceLock> instance = lock_instance(dir.path());
  ASSERT_TRUE(instance);
  std::mutex mutex;
  std::vector<std::string> heard;
  instance->answer_requests([&](const std::string& token) {
    std::lock_guard lock(mutex);
    heard.push_back(token);
  });

  // On POSIX, flock belongs to the open file, so a second open conflicts even within one process.
  EXPECT_FALSE(lock_instance(dir.path())) << "held";
  ask_running_instance(dir.path(), "launcher-1_TIME42", 5s);
  // An empty token still travels as a bare line feed, so it is heard as "".
  ask_running_instance(dir.path(), "", 5s);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"launcher-1_TIME42", ""}));
  }

  // Joins the answering thread while `mutex` and `heard`, declared after `instance`, still exist.
  instance.reset();
#ifndef _WIN32
  EXPECT_FALSE(std::filesystem::exists(dir / "instance.socket"));
#endif
  EXPECT_TRUE(lock_instance(dir.path())) << "free again once the instance is gone";
}

TEST(SingleInstance, AStartWaitsForAnInstanceThatIsStillSettingUp) {
  TempDir dir;
  std::unique_ptr<InstanceLock> instance = lock_instance(dir.path());
  ASSERT_TRUE(instance);
  // Nobody answers until the instance's window exists.
  std::thread asking([&] { ask_running_instance(dir.path(), "token", 5s); });
  // Leaves the request pending well within its 5s limit.
  std::this_thread::sleep_for(200ms);
  std::atomic<bool> heard = false;
  instance->answer_requests([&](const std::string&) { heard = true; });
  asking.join();
  EXPECT_TRUE(heard);
}

TEST(SingleInstance, ASilentInstanceIsAFailure) {
  TempDir dir;
  std::unique_ptr<InstanceLock> instance = lock_instance(dir.path());
  ASSERT_TRUE(instance);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(ask_running_instance(dir.path(), "token", 300ms), std::runtime_error);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  TempDir nobody;
  // With no lock holder, connecting is retried until the limit runs out.
  EXPECT_THROW(ask_running_instance(nobody.path(), "token", 300ms), std::runtime_error);
}

}  // namespace
}  // namespace trovella::shell::platform
