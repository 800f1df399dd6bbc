/*
 * Runs services::copy_file_blocking on the calling thread and gathers its progress reports in
 * order, so the list is returned once the copy has ended.
 */
#include "testing/blocking_copy.hpp"

#include "testing/temp_dir.hpp"

namespace trovella::testing {

BlockingCopier::BlockingCopier(services::CopyTuning tuning, platform::FileSystem& files)
    : tuning_(std::move(tuning)), files_(files) {}

Reports BlockingCopier::copy(const std::filesystem::path& src, const std::filesystem::path& dest,
                             const BlockingCopyOptions& options) {
  Reports reports;
  // Counts from zero in each call: with stop_after 2 the first two looks let the copy go on and
  // the third stops it.
  int looks = 0;
  std::optional<platform::FileStatus> source = files_.status(src);
  // As the copy service does before it hands a copy to its thread.
  if (!dest.parent_path().empty()) files_.create_folders(dest.parent_path());
  services::CopyTask task{.src = utf8(src), .dest = utf8(dest), .total = source ? source->size : 0,
                          .verify = options.verify};
  services::copy_file_blocking(
      task,
      [&](const services::CopyProgress& progress) {
        reports.push_back(progress);
        // When the copy throws, `reports` is lost with it; only `also` has then seen them.
        if (options.also) options.also(progress);
      },
      [&] { return options.stop_after && looks++ >= *options.stop_after; }, environment_);
  return reports;
}

}  // namespace trovella::testing
