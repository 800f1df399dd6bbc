#include "services/file_copy.hpp"

#include "platform/utf8_paths.hpp"
#include "services/copy_verification.hpp"
#include "services/failure_text.hpp"
#include "services/part_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

// Reports at the chances it is given: the first always, later ones once the
// interval has passed since the last.
class Reporter {
 public:
  Reporter(const ProgressReport& report, std::chrono::steady_clock::duration interval)
      : report_(report), interval_(interval) {}

  void chance(const CopyProgress& progress) {
    auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < interval_) return;
    always(progress);
  }
  void always(const CopyProgress& progress) {
    report_(progress);
    last_ = std::chrono::steady_clock::now();
  }

 private:
  const ProgressReport& report_;
  std::chrono::steady_clock::duration interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

void stop_if_requested(const StopRequested& stop_requested) {
  if (stop_requested && stop_requested()) throw CopyStopped();
}

// Whether the bytes of the source and of the partial copy just below its
// checkpoint are the same.
bool last_piece_matches(platform::File& source, PartFile& target, std::int64_t length) {
  const std::int64_t end = target.size();
  const std::int64_t begin = std::max<std::int64_t>(0, end - length);
  std::vector<char> ours(static_cast<std::size_t>(end - begin));
  std::vector<char> theirs(ours.size());
  return target.read_at(begin, ours) == ours.size() && source.read_at(begin, theirs) == theirs.size() &&
         ours == theirs;
}

// One copy from where it begins to the file in place.
class Copy {
 public:
  // A plain `source` (its status as `opened`) is held to its size and
  // identity throughout.
  Copy(const CopyTask& task, const ProgressReport& report, const StopRequested& stop_requested,
       const CopyEnvironment& environment, platform::File& source, const platform::FileStatus& opened,
       PartFile& target)
      : task_(task),
        report_(report),
        stop_requested_(stop_requested),
        environment_(environment),
        tuning_(environment.tuning),
        source_(source),
        opened_(opened),
        sized_(opened.regular),
        target_(target),
        reporter_(report, tuning_.progress_interval) {}

  void run() {
    copy();
    if (sized_ && SourceIdentity::of(source_.status()) != SourceIdentity::of(opened_)) {
      target_.discard();
      throw std::runtime_error("source changed while it was copied: it was modified during the copy");
    }
    put_in_place();
  }

 private:
  // Copies every byte of the source into the partial file.
  void copy() {
    const std::int64_t total = task_.total;
    const std::int64_t resumed = take_over();
    if (resumed > 0) reporter_.always({CopyPhase::copying, resumed, total});
    // Until its first write, a take-over may still fail.
    bool taking_over = resumed > 0;
    for (;;) {
      stop_if_requested(stop_requested_);
      std::pair<std::int64_t, std::int64_t> step;
      try {
        step = append();
      } catch (const fs::filesystem_error&) {
        if (!std::exchange(taking_over, false)) throw;
        start_over();
        continue;
      }
      taking_over = false;
      auto [n, limit] = step;
      if (sized_ && copied_ > total) break;
      if (n == 0) {
        // The end of the source ends its last chunk.
        if (chunk_left_ < tuning_.chunk_size) reporter_.chance({CopyPhase::copying, copied_, total});
        break;
      }
      // A pipe's short read ends its chunk too: what came is reported before
      // the copy waits for more.
      if (chunk_left_ == 0 || (!sized_ && n < limit)) {
        reporter_.chance({CopyPhase::copying, copied_, total});
        chunk_left_ = tuning_.chunk_size;
      }
    }
    if (sized_ && copied_ != total) {
      target_.discard();
      throw std::runtime_error(fmt::format(
          "source changed while it was copied: expected {} bytes, read {}", total, copied_));
    }
  }

  // Flushes the copy, verifies it when asked, and renames it into place.
  void put_in_place() {
    const std::int64_t total = task_.total;
    report_({CopyPhase::flushing, total, total});
    target_.flush();
    if (verification_) {
      bool first = true;
      verification_->finish(
          total,
          [&](std::int64_t read_back) {
            CopyProgress progress{CopyPhase::verifying, read_back, total};
            if (std::exchange(first, false)) reporter_.always(progress);
            else reporter_.chance(progress);
          },
          [&] { stop_if_requested(stop_requested_); });
      verification_.reset();
    }
    target_.put_in_place();
    report_({task_.verify ? CopyPhase::verifying : CopyPhase::copying, total, total});
  }

  // Where the copy goes on from: the checkpoint of the partial copy taken
  // over, once the bytes below it still match the source's; otherwise, or
  // when any of that fails, 0, the copy started over from nothing. (The
  // first write after it may still fail: then too it starts over, once.)
  std::int64_t take_over() {
    const std::int64_t resumed = target_.size();
    if (resumed > 0) {
      try {
        if (last_piece_matches(source_, target_, tuning_.resume_check)) {
          target_.cut_to_size();
          begin_at(resumed);
          return resumed;
        }
      } catch (const fs::filesystem_error&) {
        // A take-over that fails starts over, once, cleanly.
      }
      start_over();
      return 0;
    }
    begin_at(0);
    return 0;
  }

  void start_over() {
    verification_.reset();
    target_.start_over();
    begin_at(0);
  }

  // Reads the source from `offset` on; a verified copy hashes what is below
  // it first.
  void begin_at(std::int64_t offset) {
    verification_.reset();
    hash_source_ = {};
    if (task_.verify) {
      hash_source_ = verification_.emplace(target_, environment_).source_side();
      auto buffer = std::make_unique_for_overwrite<char[]>(tuning_.piece_size);
      for (std::int64_t at = 0; at < offset;) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(tuning_.piece_size), offset - at));
        const std::size_t got = source_.read_at(at, {buffer.get(), wanted});
        // Shorter than its identity says: not the source the copy was of.
        if (got < wanted)
          throw fs::filesystem_error("cannot read", platform::path_from_utf8(task_.src),
                                     std::make_error_code(std::errc::io_error));
        hash_source_({buffer.get(), got});
        at += static_cast<std::int64_t>(got);
      }
    }
    // A pipe starts where it is, and cannot seek.
    if (sized_) source_.seek(offset);
    copied_ = offset;
    chunk_left_ = tuning_.chunk_size;
  }

  // Appends the next piece; gives how many bytes came, and how many were asked.
  std::pair<std::int64_t, std::int64_t> append() {
    std::int64_t limit = std::min<std::int64_t>(static_cast<std::int64_t>(tuning_.piece_size), chunk_left_);
    // A plain file is held to the size announced for it: one byte past it
    // is enough to tell that it grew.
    if (sized_) limit = std::min(limit, task_.total + 1 - copied_);
    std::int64_t n = target_.append_from(source_, limit, hash_source_);
    copied_ += n;
    chunk_left_ -= n;
    return {n, limit};
  }

  const CopyTask& task_;
  const ProgressReport& report_;
  const StopRequested& stop_requested_;
  const CopyEnvironment& environment_;
  const CopyTuning& tuning_;
  platform::File& source_;
  const platform::FileStatus& opened_;
  const bool sized_;
  PartFile& target_;
  Reporter reporter_;
  std::optional<CopyVerification> verification_;
  BytesSeen hash_source_;
  std::int64_t copied_ = 0;
  std::int64_t chunk_left_ = 0;
};

}  // namespace

void copy_file_blocking(const CopyTask& task, const ProgressReport& report,
                        const StopRequested& stop_requested, const CopyEnvironment& environment) {
  std::unique_ptr<platform::File> source = environment.files.open_source(platform::path_from_utf8(task.src));
  const platform::FileStatus opened = source->status();
  // Only a plain file of the size announced is recorded with its partial
  // copy, to be taken over later.
  std::optional<SourceIdentity> identity;
  if (opened.regular && opened.size == task.total) identity = SourceIdentity::of(opened);
  PartFile target(environment, platform::path_from_utf8(task.dest), identity);
  try {
    Copy(task, report, stop_requested, environment, *source, opened, target).run();
  } catch (const fs::filesystem_error& error) {
    if (!platform::is_out_of_room(error.code())) {
      target.keep();
      throw;
    }
    // A copy that does not fit keeps nothing on the drive: the rest of the
    // run, and what the space check promised, still fit.
    if (!target.remove()) throw;
    throw std::runtime_error(failure_text(std::current_exception()) + "; the partial copy was removed");
  } catch (...) {
    target.keep();
    throw;
  }
}

}  // namespace trovella::services
