/*
 * Lists the mounted volumes and ejects removable ones, turning the platform layer's records into
 * JSON answers. An ejection passes its checks in a fixed order: the path is resolved to a volume,
 * the volume must be removable, and no run may be writing below its root. Only then is the drive
 * touched, and the outcome decides the status of the answer.
 */
#include "routers/storage_drives.hpp"

#include "platform/drive_eject.hpp"
#include "platform/mounted_volumes.hpp"
#include "platform/utf8_paths.hpp"
#include "state/app_state.hpp"

#include <cstdint>
#include <vector>

namespace trovella::routers {

namespace {

struct Volume {
  std::string path;
  std::string label;
  std::int64_t totalBytes = 0;
  std::int64_t freeBytes = 0;
  bool removable = false;
};
// Names and order here are those of the JSON members, so renaming or moving one changes the answer
// that clients see.
BOOST_DESCRIBE_STRUCT(Volume, (), (path, label, totalBytes, freeBytes, removable))

struct EjectedVolume {
  std::string path;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(EjectedVolume, (), (path, label))

// How people know the drive: by its label, else by where it is.
std::string name_of(const platform::MountedVolume& volume) {
  return volume.label.empty() ? platform::utf8_from_path(volume.root) : volume.label;
}

}  // namespace

http::Response list_volumes(http::RequestContext&) {
  std::vector<Volume> volumes;
  for (const platform::MountedVolume& volume : platform::mounted_volumes())
    volumes.push_back({.path = platform::utf8_from_path(volume.root),
                       .label = volume.label,
                       .totalBytes = volume.space.total_bytes,
                       .freeBytes = volume.space.free_bytes,
                       .removable = volume.removable});
  return http::json_response(http::Status::ok, volumes);
}

http::Response eject_volume(http::RequestContext& context) {
  auto request = context.body<EjectRequest>();
  std::optional<platform::MountedVolume> volume =
      platform::volume_holding(platform::path_from_utf8(request.path));
  // The empty case is tested first because `removable` is read through the optional. Both cases
  // give the same 400, which quotes the path as it was sent.
  if (!volume || !volume->removable)
    return http::detail_response(http::Status::bad_request, request.path + " is not on a removable drive");
  std::string name = name_of(*volume);
  // Asked before the drive is touched, so a copy of our own is reported by the drive's name
  // instead of as some program using it.
  if (context.app.run_destinations.writes_below(volume->root))
    return http::detail_response(http::Status::conflict,
                                 "A copy to " + name + " is under way; let it finish or stop it first");
  platform::EjectOutcome outcome = platform::eject_drive(volume->root);
  switch (outcome.status) {
    case platform::EjectOutcome::Status::ejected:
      // Path and label come from the record fetched before the ejection, so nothing is read from
      // the drive once it is gone.
      return http::json_response(http::Status::ok,
                                 EjectedVolume{.path = platform::utf8_from_path(volume->root), .label = volume->label});
    case platform::EjectOutcome::Status::in_use:
      return http::detail_response(http::Status::conflict,
                                   "The drive is in use; close the programs that use it and try again");
    // Leaves the switch for the 500 below, which passes on the platform's message.
    case platform::EjectOutcome::Status::failed:
      break;
  }
  return http::detail_response(http::Status::internal_server_error,
                               "Could not eject " + name + ": " + outcome.message);
}

}  // namespace trovella::routers
