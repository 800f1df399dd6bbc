// The destination folders of the queue runs under way, so that a drive is not
// ejected while a run writes to it. A run registers its folders for as long as
// it lasts; any thread may ask.
#ifndef TROVELLA_SERVICES_RUN_DESTINATIONS_HPP
#define TROVELLA_SERVICES_RUN_DESTINATIONS_HPP

#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace trovella::services {

class RunDestinations {
 public:
  // Keeps one run's folders registered until it goes.
  class Registration {
   public:
    Registration(RunDestinations& registry, std::list<std::vector<std::string>>::iterator entry)
        : registry_(&registry), entry_(entry) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    RunDestinations* registry_;
    std::list<std::vector<std::string>>::iterator entry_;
  };

  RunDestinations() = default;
  RunDestinations(const RunDestinations&) = delete;
  RunDestinations& operator=(const RunDestinations&) = delete;

  // `folders`: the runs' destination folders as the request names them (UTF-8).
  [[nodiscard]] Registration add(std::vector<std::string> folders);

  // Whether a run under way writes below `root` (a drive's root or mount
  // point). Folders are compared as the system resolves them, links
  // followed, so another spelling of the same folder counts too. May touch
  // the file system: call it off the event loop.
  bool writes_below(const std::filesystem::path& root) const;

 private:
  mutable std::mutex mutex_;
  std::list<std::vector<std::string>> runs_;
};

}  // namespace trovella::services

#endif
