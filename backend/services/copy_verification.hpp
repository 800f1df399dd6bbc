// What a verified copy compares: the hash of the source's bytes as they are
// read, and of the copy's bytes as the device holds them, read back on a
// thread of their own while the copy is still written, window by window as
// each reaches the device, and the rest once it is flushed.
#ifndef TROVELLA_SERVICES_COPY_VERIFICATION_HPP
#define TROVELLA_SERVICES_COPY_VERIFICATION_HPP

#include "services/content_hash.hpp"
#include "services/copy_environment.hpp"
#include "services/part_file.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace trovella::services {

class CopyVerification {
 public:
  // Begins reading `target` back as it reaches the device.
  CopyVerification(PartFile& target, const CopyEnvironment& environment);
  CopyVerification(const CopyVerification&) = delete;
  CopyVerification& operator=(const CopyVerification&) = delete;
  // Stops the read-back and waits for it.
  ~CopyVerification();

  // Where the source's bytes go, in order, as they are read.
  BytesSeen source_side();

  // Once the target is flushed: reads back the rest and compares, telling
  // `progress` how many bytes were read back, first where it stands, then as
  // it goes. Asks `stop_requested` meanwhile. Throws std::runtime_error
  // ("verification failed") on a mismatch, discarding the target.
  void finish(std::int64_t total, const std::function<void(std::int64_t)>& progress,
              const std::function<void()>& stop_if_requested);

 private:
  void read_back();  // on the read-back thread
  void hand_over(std::int64_t begin, std::int64_t end, char* buffer);

  PartFile& target_;
  const CopyTuning& tuning_;
  ContentHash source_;
  ContentHash copy_;
  std::atomic<std::int64_t> read_back_ = 0;  // bytes of the copy hashed

  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t on_device_ = 0;  // how far the copy is on the device
  // The flushed copy's length, known once it is flushed; its read-back goes
  // past the last whole window only once finish() has said where it stood.
  std::int64_t flushed_length_ = -1;
  bool finishing_ = false;
  bool stopping_ = false;
  bool ended_ = false;  // the read-back thread is done
  std::exception_ptr failure_;
};

}  // namespace trovella::services

#endif
