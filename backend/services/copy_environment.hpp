// What every copy of a copy service works with.
#ifndef TROVELLA_SERVICES_COPY_ENVIRONMENT_HPP
#define TROVELLA_SERVICES_COPY_ENVIRONMENT_HPP

#include "platform/file_system.hpp"
#include "services/copy_tuning.hpp"
#include "services/folder_flushes.hpp"

#include <boost/asio/thread_pool.hpp>

namespace trovella::services {

struct CopyEnvironment {
  platform::FileSystem& files;
  FolderFlushes& flushes;
  const CopyTuning& tuning;
  // Where verified copies are read back from the device while they are
  // written.
  boost::asio::thread_pool& read_back_threads;
};

}  // namespace trovella::services

#endif
