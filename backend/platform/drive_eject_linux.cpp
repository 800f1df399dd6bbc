// Through UDisks2 over D-Bus (GDBus), as desktops eject drives: every file
// system of the drive unmounted (which writes out what is cached for it),
// then the drive powered off, or its medium ejected.
#include "platform/drive_eject.hpp"

#include "platform/files.hpp"
#include "platform/mountinfo_linux.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace trovella::platform {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
constexpr int kCallTimeoutMs = 10'000;
// Unmounting writes out what the page cache holds for the drive, which can
// be gigabytes on a slow stick.
constexpr int kUnmountTimeoutMs = 300'000;

struct GObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantFree {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Variant = std::unique_ptr<GVariant, VariantFree>;
using Error = std::unique_ptr<GError, ErrorFree>;

// A failed call, as the outcome it makes.
struct CallFailed {
  EjectOutcome outcome;
};

EjectOutcome outcome_of(GError* error) {
  if (g_dbus_error_is_remote_error(error)) {
    std::unique_ptr<gchar, decltype(&g_free)> name(g_dbus_error_get_remote_error(error), g_free);
    std::string_view remote = name.get();
    if (remote == "org.freedesktop.UDisks2.Error.DeviceBusy")
      return {EjectOutcome::Status::in_use, {}};
    if (remote == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        remote == "org.freedesktop.DBus.Error.NameHasNoOwner")
      return {EjectOutcome::Status::failed,
              "UDisks2 does not run on this system (the udisks2 package provides it)"};
    g_dbus_error_strip_remote_error(error);
  }
  return {EjectOutcome::Status::failed, error->message};
}

GVariant* empty_options() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

// The parameters of a method that takes its options alone.
GVariant* no_options() { return g_variant_new("(@a{sv})", empty_options()); }

class UDisks {
 public:
  explicit UDisks(GDBusConnection* bus) : bus_(bus) {}
  UDisks(const UDisks&) = delete;
  UDisks& operator=(const UDisks&) = delete;
  ~UDisks() { g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr); }

  Variant call(const std::string& object, const char* interface, const char* method,
               GVariant* parameters, const GVariantType* reply_type, int timeout_ms = kCallTimeoutMs) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), kService, object.c_str(), interface, method,
                                                  parameters, reply_type, G_DBUS_CALL_FLAGS_NONE,
                                                  timeout_ms, nullptr, &error);
    if (!reply) {
      Error owned(error);
      throw CallFailed{outcome_of(error)};
    }
    return Variant(reply);
  }

  // The block device object of `device` ("/dev/sdb1").
  std::optional<std::string> block_of(const std::string& device) {
    GVariantBuilder device_path;
    g_variant_builder_init(&device_path, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&device_path, "{sv}", "path", g_variant_new_string(device.c_str()));
    Variant reply = call("/org/freedesktop/UDisks2/Manager", "org.freedesktop.UDisks2.Manager",
                         "ResolveDevice", g_variant_new("(a{sv}@a{sv})", &device_path, empty_options()),
                         G_VARIANT_TYPE("(ao)"));
    Variant paths(g_variant_get_child_value(reply.get(), 0));
    if (g_variant_n_children(paths.get()) == 0) return std::nullopt;
    const gchar* path = nullptr;
    g_variant_get_child(paths.get(), 0, "&o", &path);
    return path;
  }

  Variant property(const std::string& object, const char* interface, const char* name) {
    Variant reply = call(object, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"));
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return Variant(value);
  }

  // The block objects that have a mounted file system and lie on `drive`
  // (only `block` itself for a device on no drive, such as a loop device).
  std::vector<std::string> mounted_blocks(const std::string& block, const std::string& drive) {
    Variant reply = call("/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                         "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"));
    std::vector<std::string> blocks;
    GVariantIter* objects = nullptr;
    g_variant_get(reply.get(), "(a{oa{sa{sv}}})", &objects);
    const gchar* object = nullptr;
    GVariant* interfaces = nullptr;
    while (g_variant_iter_loop(objects, "{&o@a{sa{sv}}}", &object, &interfaces)) {
      Variant block_properties(g_variant_lookup_value(interfaces, kBlock, G_VARIANT_TYPE_VARDICT));
      Variant filesystem(g_variant_lookup_value(interfaces, kFilesystem, G_VARIANT_TYPE_VARDICT));
      if (!block_properties || !filesystem) continue;
      const gchar* on_drive = "/";
      g_variant_lookup(block_properties.get(), "Drive", "&o", &on_drive);
      Variant mount_points(g_variant_lookup_value(filesystem.get(), "MountPoints", G_VARIANT_TYPE("aay")));
      bool mounted = mount_points && g_variant_n_children(mount_points.get()) > 0;
      bool ours = drive == "/" ? block == object : drive == on_drive;
      if (mounted && ours) blocks.emplace_back(object);
    }
    g_variant_iter_free(objects);
    return blocks;
  }

 private:
  std::unique_ptr<GDBusConnection, GObjectFree> bus_;
};

std::optional<std::string> mounted_device(const std::filesystem::path& root) {
  std::optional<std::string> device;
  for (const MountEntry& entry : parse_mountinfo(read_file("/proc/self/mountinfo")))
    if (entry.mount_point == root.native()) device = entry.source;  // the latest mount there
  return device;
}

}  // namespace

EjectOutcome eject_drive(const std::filesystem::path& root) {
  std::optional<std::string> device;
  try {
    device = mounted_device(root);
  } catch (const std::exception& error) {
    return {EjectOutcome::Status::failed, error.what()};
  }
  if (!device) return {EjectOutcome::Status::failed, "nothing is mounted at " + root.string()};

  // A connection of its own rather than the process's shared one, which
  // would end the process should the bus go away.
  GError* error = nullptr;
  std::unique_ptr<gchar, decltype(&g_free)> address(
      g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error), g_free);
  GDBusConnection* bus =
      address ? g_dbus_connection_new_for_address_sync(
                    address.get(),
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &error)
              : nullptr;
  if (!bus) {
    Error owned(error);
    return {EjectOutcome::Status::failed, std::string("cannot reach the system bus: ") + error->message};
  }
  UDisks udisks(bus);
  try {
    std::optional<std::string> block = udisks.block_of(*device);
    if (!block) return {EjectOutcome::Status::failed, "UDisks2 does not know " + *device};
    Variant drive_value = udisks.property(*block, kBlock, "Drive");
    std::string drive = g_variant_get_string(drive_value.get(), nullptr);
    for (const std::string& mounted : udisks.mounted_blocks(*block, drive))
      udisks.call(mounted, kFilesystem, "Unmount", no_options(), nullptr, kUnmountTimeoutMs);
    // UDisks2 may not have seen the mount yet: no drive is said to be safe
    // to unplug while it still is.
    if (mounted_device(root))
      return {EjectOutcome::Status::failed, root.string() + " is still mounted: UDisks2 did not unmount it"};
    if (drive == "/") return {};
    if (g_variant_get_boolean(udisks.property(drive, kDrive, "CanPowerOff").get()))
      udisks.call(drive, kDrive, "PowerOff", no_options(), nullptr);
    else if (g_variant_get_boolean(udisks.property(drive, kDrive, "Ejectable").get()))
      udisks.call(drive, kDrive, "Eject", no_options(), nullptr);
    return {};
  } catch (const CallFailed& failed) {
    return failed.outcome;
  }
}

}  // namespace trovella::platform
