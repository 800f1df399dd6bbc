// The copy of one file on a copy thread: through its partial file, going on
// from a partial copy of the same unchanged source when one is there, and,
// when asked, read back from the device and compared before it is put in
// place.
#ifndef TROVELLA_SERVICES_FILE_COPY_HPP
#define TROVELLA_SERVICES_FILE_COPY_HPP

#include "services/copy_environment.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace trovella::services {

// What a progress report is about: the bytes being copied; all of them
// written, the copy being flushed (and verified, when asked) before it is put
// in place, so that another copy may begin; or a verified copy being read
// back.
enum class CopyPhase { copying, flushing, verifying };

struct CopyProgress {
  CopyPhase phase = CopyPhase::copying;
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool operator==(const CopyProgress&) const = default;
};

// Called on the copy thread for each progress report.
using ProgressReport = std::function<void(const CopyProgress&)>;
// Asked on the copy thread between pieces: true once the copy is to stop.
using StopRequested = std::function<bool()>;

// Thrown on the copy thread when a copy stops because it was asked to.
class CopyStopped : public std::runtime_error {
 public:
  CopyStopped() : std::runtime_error("The copy was stopped") {}
};

// One file to copy on a copy thread.
struct CopyTask {
  std::string src;
  std::string dest;
  std::int64_t total = 0;  // the source's size, as announced
  bool verify = false;
};

// Copies `task.src` to `task.dest` through its PartFile, going on from the
// checkpoint of a partial copy of the same unchanged source when one is
// there and the bytes below it still match the source's; a take-over that
// fails in any way (a refused write, a short read, a mismatch) starts over
// once, from zero. Reports: where a resumed copy begins, after the first
// chunk, after each chunk that ends at least `progress_interval` after the
// last report; (flushing, total, total) when all bytes are written and the
// flush begins; for a verified copy, once it is flushed, when the rest of its
// read-back begins (at the bytes already read back while it was written) and
// as it goes; and once more with (total, total) when the file is in place.
// A plain source must keep the size `total` and its identity throughout: one
// that changes fails the copy and its ".part" is removed, as is the ".part"
// of a copy that fails verification ("verification failed") and that of a
// copy that does not fit on its drive (its message then says so). Between
// pieces it asks `stop_requested`, and throws CopyStopped when told to stop,
// keeping the ".part" for later. Blocks; throws
// std::filesystem::filesystem_error or std::runtime_error on failure, making
// no final report.
void copy_file_blocking(const CopyTask& task, const ProgressReport& report,
                        const StopRequested& stop_requested, const CopyEnvironment& environment);

}  // namespace trovella::services

#endif
