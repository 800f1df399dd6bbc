// Copies one file as a copy thread does, on the test's own thread, with a
// copy engine of its own (its flushes and read-back threads), so that a
// test can stop the copy at a chosen point and see every report.
#ifndef TROVELLA_TESTING_BLOCKING_COPY_HPP
#define TROVELLA_TESTING_BLOCKING_COPY_HPP

#include "platform/file_system.hpp"
#include "services/copy_environment.hpp"
#include "services/file_copy.hpp"
#include "services/folder_flushes.hpp"

#include <boost/asio/thread_pool.hpp>

#include <filesystem>
#include <optional>
#include <vector>

namespace trovella::testing {

using Reports = std::vector<services::CopyProgress>;

struct BlockingCopyOptions {
  // The copy is told to stop at this look (one per piece) and throws
  // services::CopyStopped.
  std::optional<int> stop_after;
  bool verify = false;
  // Also called with each report, on this thread.
  services::ProgressReport also;
};

class BlockingCopier {
 public:
  explicit BlockingCopier(services::CopyTuning tuning = {},
                          platform::FileSystem& files = platform::system_file_system());
  BlockingCopier(const BlockingCopier&) = delete;
  BlockingCopier& operator=(const BlockingCopier&) = delete;

  // Copies `src` (of its present size) to `dest`, whose folders it makes
  // first; the reports made. Throws what services::copy_file_blocking
  // throws.
  Reports copy(const std::filesystem::path& src, const std::filesystem::path& dest,
               const BlockingCopyOptions& options = {});

  const services::CopyTuning& tuning() const { return tuning_; }

 private:
  const services::CopyTuning tuning_;
  platform::FileSystem& files_;
  services::FolderFlushes flushes_{files_, tuning_};
  boost::asio::thread_pool read_back_threads_{2};
  const services::CopyEnvironment environment_{files_, flushes_, tuning_, read_back_threads_};
};

}  // namespace trovella::testing

#endif
