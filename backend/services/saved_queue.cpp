/*
 * Loads and stores the UI's queue as one JSON file, with a process-wide lock held for the whole of
 * either operation. Loading reports trouble as a notice beside an empty queue, while storing lets
 * its exceptions out to the caller.
 */
#include "services/saved_queue.hpp"

#include "log/log.hpp"
#include "platform/files.hpp"
#include "platform/utf8_paths.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

#include <boost/json/parse.hpp>

#include <mutex>
#include <system_error>

namespace trovella::services {

namespace {

// One queue file per backend: a read that sets a damaged file aside must not
// meet a save that puts a new file in its place.
std::mutex& file_lock() {
  static std::mutex lock;
  return lock;
}

// Why `text` holds no saved queue; empty when it holds one, which then is
// in `queue`.
std::string problem_with(const std::string& text, SavedQueue& queue) {
  boost::system::error_code ec;
  boost::json::value json = boost::json::parse(text, ec);
  if (ec) return "it is not valid JSON: " + ec.message();
  try {
    queue = read_saved_queue(json);
  } catch (const records::ValidationError& e) {
    // Only the first problem is told, to keep the notice to one sentence.
    return "it holds no queue: " + e.problems().front().msg;
  }
  return {};
}

}  // namespace

SavedQueue read_saved_queue(const boost::json::value& json) {
  return records::read<SavedQueue>(json, {"body"}, records::Source::answer);
}

SavedQueueAnswer load_saved_queue(const std::filesystem::path& path) {
  std::lock_guard lock(file_lock());
  SavedQueueAnswer answer;
  std::error_code missing;
  // A file whose existence cannot be determined also counts as absent here, since the overload
  // with an error code gives false instead of throwing.
  if (!std::filesystem::exists(path, missing)) return answer;
  std::string problem;
  try {
    problem = problem_with(platform::read_file(path), answer.queue);
  } catch (const std::system_error& e) {
    // A file that cannot be read is left in place, unlike one whose content is unusable: its
    // content may still be good.
    answer.notice = "The saved queue could not be read (" + std::string(e.what()) + "); the queue starts empty.";
    return answer;
  }
  if (problem.empty()) return answer;

  answer.queue = {};
  std::filesystem::path aside = path;
  aside += ".damaged";
  std::error_code renamed;
  // A failed rename does not stop the start; it only changes the wording of the log line and the
  // notice.
  std::filesystem::rename(path, aside, renamed);
  std::string name = platform::utf8_from_path(path);
  std::string where = renamed ? "it stays where it is" : "it was set aside as " + platform::utf8_from_path(aside);
  log::get("main")->warn("The saved queue {} cannot be used, as {}; {}", name, problem, where);
  answer.notice = "The saved queue could not be used, as " + problem + "; " + where + " and the queue starts empty.";
  return answer;
}

void store_saved_queue(const std::filesystem::path& path, const SavedQueue& queue) {
  std::lock_guard lock(file_lock());
  // The folder has to exist before the write; a bare file name has no parent to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  platform::write_file_atomically(path, records::json_text(queue));
}

}  // namespace trovella::services
