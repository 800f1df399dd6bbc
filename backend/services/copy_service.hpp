// Copies files on a pool of copy threads, reporting progress on the event
// loop, and turns every outcome into a CopyResult.
//
// A copy is written beside its destination as "<dest>.part" (see PartFile),
// pushed to the device while it is written, and renamed into place once it
// is flushed (and, when asked, read back from the device and compared); an
// earlier file at the destination stays untouched until then. A copy that is
// stopped or fails part-way keeps its ".part" with its checkpoint, and the
// next copy of the same unchanged source goes on from there; one that does
// not fit on its drive removes it. Copies of the same destination take turns.
#ifndef TROVELLA_SERVICES_COPY_SERVICE_HPP
#define TROVELLA_SERVICES_COPY_SERVICE_HPP

#include "platform/file_system.hpp"
#include "services/copy_environment.hpp"
#include "services/copy_tuning.hpp"
#include "services/destination_locks.hpp"
#include "services/file_copy.hpp"
#include "services/folder_flushes.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace trovella::services {

// Outcomes: copied (success), skipped (success and skipped: the file was
// already there) and failed (error says why).
struct CopyResult {
  bool success = false;
  bool skipped = false;
  std::string error;
  static constexpr std::array<std::string_view, 1> required_members{"success"};
};
BOOST_DESCRIBE_STRUCT(CopyResult, (), (success, skipped, error))

struct CopyOptions {
  // A destination of the source's size is left alone.
  bool skip_existing = false;
  // The copy is read back from the device and compared with what was read
  // from the source before it is put in place.
  bool verify = false;
};

// Awaited on the event loop for each progress report.
using ProgressCallback = std::function<boost::asio::awaitable<void>(CopyProgress)>;

// One per process: it owns the copy threads and the flushes they share.
// Used from one event loop; must be destroyed before that loop (its
// destructor waits for the copies under way, whose last reports go to the
// loop).
class CopyService {
 public:
  explicit CopyService(CopyTuning tuning = {}, platform::FileSystem& files = platform::system_file_system());
  CopyService(const CopyService&) = delete;
  CopyService& operator=(const CopyService&) = delete;
  ~CopyService();

  // Copies `src` to `dest` on a copy thread and awaits `on_progress` for each
  // of its reports, in order. The source's examination, the skip test and
  // the destination's folders are made on the copy thread too. Never
  // throws: failures are failed results. Cancelled, it returns at once; a
  // copy already on its thread stops there between two pieces (keeping its
  // ".part"), and one not yet begun never begins. The destination stays held
  // until the copy thread lets go.
  boost::asio::awaitable<CopyResult> copy_file_with_progress(std::string src, std::string dest,
                                                             ProgressCallback on_progress = {},
                                                             CopyOptions options = {});

  platform::FileSystem& files() const { return files_; }
  const CopyTuning& tuning() const { return tuning_; }

 private:
  const CopyTuning tuning_;
  platform::FileSystem& files_;
  FolderFlushes flushes_{files_, tuning_};
  std::shared_ptr<DestinationLocks> destination_locks_ = std::make_shared<DestinationLocks>();
  boost::asio::thread_pool read_back_threads_{tuning_.copy_threads};
  const CopyEnvironment environment_{files_, flushes_, tuning_, read_back_threads_};
  boost::asio::thread_pool copy_threads_{tuning_.copy_threads};  // last, so that it is joined first
};

}  // namespace trovella::services

#endif
