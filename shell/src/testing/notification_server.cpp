/*
 * Answers as a desktop notification service on a D-Bus connection: GDBus passes incoming calls to
 * one handler on a private thread, which keeps each Notify in a list and replies with its id. The
 * constructor sets up the connection, the object and the name before it starts that thread, and
 * the destructor stops the thread before it closes the connection. The list is shared with the
 * test's threads under a mutex. Clicks go the other way, as signals emitted from the calling
 * thread.
 */
#include "testing/notification_server.hpp"

#include <gio/gio.h>

#include <stdexcept>

namespace trovella::shell::testing {

namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus checks incoming calls against this description before on_call sees them, so its argument
// types must agree with the format strings used there.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

}  // namespace

void NotificationServer::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                 GVariant* parameters, GDBusMethodInvocation* invocation, void* data) {
  auto& self = *static_cast<NotificationServer*>(data);
  std::string_view name = method;
  if (name == "Notify") {
    const gchar *app_name, *icon, *summary, *body;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // The "&s" strings are borrowed from `parameters`, while the iterator and the hints are owned
    // here and must be released. Everything kept is copied into `shown` first.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions,
                  &hints, &timeout);
    Notification shown{.app_name = app_name, .summary = summary, .body = body};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
    g_variant_iter_free(actions);
    const gchar* entry = nullptr;
    // `entry` points into `hints`, so it is copied before the hints are released.
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) shown.desktop_entry = entry;
    g_variant_unref(hints);
    {
      std::lock_guard lock(self.mutex_);
      // A replacement keeps its id but is still appended, so the list is a history of requests. A
      // first Notify gets 1, a replacement of 1 stays 1, and the next new one gets 3 because the
      // list then holds two.
      shown.id = replaces ? replaces : static_cast<std::uint32_t>(self.shown_.size() + 1);
      self.shown_.push_back(shown);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
  } else if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"actions", "body"};
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@as)", g_variant_new_strv(capabilities, 2)));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "trovella", "1", "1.2"));
  } else {
    // A null value sends an empty reply, which is what CloseNotification declares. The kept list
    // is not changed by it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

NotificationServer::NotificationServer(const std::string& address) {
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // GDBus delivers an object's calls to the context that is the thread default when the object is
  // registered. Without this push they would go to the constructing thread's context, not to the
  // loop below.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = bus_ ? g_dbus_node_info_new_for_xml(kIntrospection, &error) : nullptr;
  static const GDBusInterfaceVTable vtable{.method_call = &NotificationServer::on_call};
  bool registered = node && g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &vtable, this,
                                                              nullptr, &error) != 0;
  if (node) g_dbus_node_info_unref(node);
  // The name is requested after the object is registered, so a client that finds the name also
  // finds the object. Calls arriving before the thread runs wait in the context.
  GVariant* owned = registered ? g_dbus_connection_call_sync(
                                     bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "RequestName", g_variant_new("(su)", kInterface, 0u), G_VARIANT_TYPE("(u)"),
                                     G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                               : nullptr;
  g_main_context_pop_thread_default(context_);
  if (!owned) {
    std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot serve notifications: " + why);
  }
  g_variant_unref(owned);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

NotificationServer::~NotificationServer() {
  if (thread_.joinable()) {
    // The quit is queued as work for the loop's own thread. Called directly, it could come before
    // g_main_loop_run and be lost, and the join would then wait forever.
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::vector<Notification> NotificationServer::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void NotificationServer::click(std::uint32_t id, const std::string& key) {
  // A null destination broadcasts the signal to whoever subscribed to it. The flush then blocks
  // until the signal has been written out to the bus connection.
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, "ActionInvoked",
                                g_variant_new("(us)", id, key.c_str()), nullptr);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

}  // namespace trovella::shell::testing
