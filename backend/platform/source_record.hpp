// The record of a partial copy's source (see PartFileWriter): the text kept
// with the ".part" file in an extended attribute or in its side file, the
// same on every system.
#ifndef TROVELLA_PLATFORM_SOURCE_RECORD_HPP
#define TROVELLA_PLATFORM_SOURCE_RECORD_HPP

#include "file_copy.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::platform {

std::string source_record_text(const FileIdentity& source);
// Nothing when `text` is no record of ours.
std::optional<FileIdentity> parse_source_record(std::string_view text);
// The side file that holds the record of the ".part" file `part`.
std::filesystem::path source_record_path(const std::filesystem::path& part);

}  // namespace trovella::platform

#endif
