// What a partial copy keeps about itself (see PartFile): the source it is a
// copy of, and its checkpoint. Its text is the same on every system, and
// ends in a check of the rest, so that a record that a cut left half
// written is no record.
#ifndef TROVELLA_SERVICES_PART_RECORD_HPP
#define TROVELLA_SERVICES_PART_RECORD_HPP

#include "platform/file_system.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::services {

// What tells a source apart from any other file, and from itself in another
// state: a file replaced by one of the same size, or rewritten with its
// modification time put back, differs in its identity or its change time.
struct SourceIdentity {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;
  bool operator==(const SourceIdentity&) const = default;

  static SourceIdentity of(const platform::FileStatus& status) {
    return {status.size, status.modified_ns, status.changed_ns, status.device, status.file_id};
  }
};

struct PartRecord {
  SourceIdentity source;
  // The length known to be on the device: written only once the file was
  // flushed with at least these bytes.
  std::int64_t checkpoint = 0;
  bool operator==(const PartRecord&) const = default;
};

std::string part_record_text(const PartRecord& record);
// Nothing when `text` is no whole record of the present form.
std::optional<PartRecord> parse_part_record(std::string_view text);

}  // namespace trovella::services

#endif
