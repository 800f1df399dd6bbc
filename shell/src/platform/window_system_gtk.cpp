// GTK 3 windows holding a WebKitGTK web view. Only the GTK thread touches a
// widget; other threads hand their calls over through the main loop.
#include "platform/window_system.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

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

  void show() override {
    on_gtk_thread([](WebWindow& self) { gtk_window_present(GTK_WINDOW(self.window_)); });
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
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
};

}  // namespace

std::shared_ptr<Application> start_window_system(int& argc, char**& argv) {
  g_set_application_name("Trovella");
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  return std::make_shared<GtkWindowSystem>();
}

}  // namespace trovella::shell::platform
