// A notification server of the test's own (org.freedesktop.Notifications,
// as desktops have one) on a bus of the test's own: it keeps what it was
// asked to show, and clicks it as the user would.
#ifndef TROVELLA_SHELL_TESTING_NOTIFICATION_SERVER_HPP
#define TROVELLA_SHELL_TESTING_NOTIFICATION_SERVER_HPP

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _GDBusConnection;
struct _GDBusMethodInvocation;
struct _GMainContext;
struct _GMainLoop;
struct _GVariant;

namespace trovella::shell::testing {

struct Notification {
  std::uint32_t id = 0;
  std::string app_name;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label, ...
  std::string desktop_entry;         // the hint of that name
};

class NotificationServer {
 public:
  // Owns the server's name on the bus at `address` once this returns;
  // throws std::runtime_error when it cannot.
  explicit NotificationServer(const std::string& address);
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;
  ~NotificationServer();

  std::vector<Notification> shown() const;
  // The user clicks the notification: its action `key` ("default" for the
  // notification itself).
  void click(std::uint32_t id, const std::string& key);

 private:
  static void on_call(_GDBusConnection*, const char*, const char*, const char*, const char* method,
                      _GVariant* parameters, _GDBusMethodInvocation* invocation, void* data);

  _GMainContext* context_ = nullptr;
  _GMainLoop* loop_ = nullptr;
  _GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Notification> shown_;
};

}  // namespace trovella::shell::testing

#endif
