// GTK 3 windows holding a WebKitGTK web view. Only the GTK thread touches a
// widget; other threads hand their calls over through the main loop.
#include "platform/window_system.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <signal.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace trovella::shell::platform {

namespace {

// GLib owns the callable until it has run.
void run_on_gtk_thread(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer work) -> gboolean {
        (*static_cast<std::function<void()>*>(work))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer work) { delete static_cast<std::function<void()>*>(work); });
}

// The time of the user's action behind `activation_token`: an X11 startup id
// ends in "_TIME" and the X server's time of the click. Without one, now, by
// the X server's clock: the user has just started the program again, and a
// window manager (or the X server itself) ignores a request to focus that is
// older than the last change of focus.
guint32 activation_time(GtkWidget* window, const std::string& activation_token) {
  if (auto at = activation_token.rfind("_TIME"); at != std::string::npos) {
    char* end = nullptr;
    unsigned long time = std::strtoul(activation_token.c_str() + at + 5, &end, 10);
    if (end != activation_token.c_str() + at + 5 && *end == '\0') return static_cast<guint32>(time);
  }
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
#endif
  return GDK_CURRENT_TIME;
}

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // GTK thread. `on_gone` runs on the GTK thread once the window is destroyed.
  WebWindow(const WindowSettings& settings, std::function<void()> on_gone)
      : on_gone_(std::move(on_gone)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // The page is lists and pictures. Painting it on the CPU spares the web
    // process setting up GL compositing, which without a GPU (software GL)
    // made the web UI appear about a second later (bench/shell_startup).
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    webkit_web_view_load_uri(view_, settings.initial_page.c_str());
  }
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  void evaluate_script(std::string script) override {
    // The web view sends it to its page after the initial page's load, which
    // was asked for first, so it runs in that page.
    on_gtk_thread([script = std::move(script)](WebWindow& self) {
      webkit_web_view_evaluate_javascript(self.view_, script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  }

  void load(std::string url) override {
    on_gtk_thread(
        [url = std::move(url)](WebWindow& self) { webkit_web_view_load_uri(self.view_, url.c_str()); });
  }

  void show() override {
    on_gtk_thread([](WebWindow& self) { gtk_window_present(GTK_WINDOW(self.window_)); });
  }

  void raise(std::string activation_token) override {
    on_gtk_thread([activation_token = std::move(activation_token)](WebWindow& self) {
      // A hidden window keeps the token for the moment it is shown.
      if (!activation_token.empty())
        gtk_window_set_startup_id(GTK_WINDOW(self.window_), activation_token.c_str());
      if (gtk_widget_get_visible(self.window_))
        gtk_window_present_with_time(GTK_WINDOW(self.window_),
                                     activation_time(self.window_, activation_token));
    });
  }

  // GTK thread. Destroys the window, as closing it does.
  void destroy() {
    if (window_) gtk_widget_destroy(window_);
  }

 private:
  // Runs `action` on the GTK thread unless the window is gone by then.
  void on_gtk_thread(std::function<void(WebWindow&)> action) {
    run_on_gtk_thread([self = shared_from_this(), action = std::move(action)] {
      if (self->window_) action(*self);
    });
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    std::shared_ptr<WebWindow> self = static_cast<WebWindow*>(data)->shared_from_this();
    g_signal_handlers_disconnect_by_data(self->window_, self.get());
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->on_gone_();
  }

  GtkWidget* window_ = nullptr;  // owned by GTK; null once destroyed
  WebKitWebView* view_ = nullptr;
  std::function<void()> on_gone_;
};

class GtkWindowSystem final : public Application {
 public:
  GtkWindowSystem() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
      signal_sources_.push_back(g_unix_signal_add(signal, &GtkWindowSystem::on_end_request, this));
  }
  GtkWindowSystem(const GtkWindowSystem&) = delete;
  GtkWindowSystem& operator=(const GtkWindowSystem&) = delete;
  ~GtkWindowSystem() override {
    for (guint source : signal_sources_) g_source_remove(source);
  }

  void create_window(const WindowSettings& settings, std::function<void()> on_destroyed) override {
    auto window = std::make_shared<WebWindow>(
        settings, [this, label = settings.label, on_destroyed = std::move(on_destroyed)] {
          on_destroyed();
          std::lock_guard lock(mutex_);
          windows_.erase(label);
          if (windows_.empty()) gtk_main_quit();
        });
    std::lock_guard lock(mutex_);
    windows_[settings.label] = std::move(window);
  }

  std::shared_ptr<Window> find_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
  }

  void run() override { gtk_main(); }

 private:
  // GTK thread: the signal arrives as an event of the main loop.
  static gboolean on_end_request(gpointer data) {
    auto& self = *static_cast<GtkWindowSystem*>(data);
    std::vector<std::shared_ptr<WebWindow>> windows;
    {
      std::lock_guard lock(self.mutex_);
      for (auto& [label, window] : self.windows_) windows.push_back(window);
    }
    for (auto& window : windows) window->destroy();
    return G_SOURCE_CONTINUE;
  }

  std::vector<guint> signal_sources_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
};

}  // namespace

std::shared_ptr<Application> start_window_system(int& argc, char**& argv) {
  // Desktops match the program's windows with its desktop entry and icon by
  // this name (the Wayland app id; the X11 window class).
  g_set_prgname("org.trovella.Trovella");
  g_set_application_name("Trovella");
  // First, so that no signal meanwhile ends the program without its cleanup.
  auto window_system = std::make_shared<GtkWindowSystem>();
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  gtk_window_set_default_icon_name("org.trovella.Trovella");
  return window_system;
}

std::string take_activation_token() {
  std::string token;
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    if (const char* value = std::getenv(name); value && token.empty()) token = value;
    ::unsetenv(name);
  }
  return token;
}

}  // namespace trovella::shell::platform
