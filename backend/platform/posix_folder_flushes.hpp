// Folder flushes shared by the threads of the process: one flush of a folder
// covers every rename made in it before the flush began, so copies that put
// their files in place in one folder at nearly the same time share flushes.
#ifndef TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP
#define TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP

#include <filesystem>

namespace trovella::platform::posix {

// Returns once a flush of `folder` that began after the call has ended (best
// effort, as sync_directory). A caller that comes while one is under way
// waits for it to end; the callers that came meanwhile then share the next.
void flush_folder_shared(const std::filesystem::path& folder);

}  // namespace trovella::platform::posix

#endif
