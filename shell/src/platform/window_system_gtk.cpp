// GTK 3 windows holding a WebKitGTK web view. Only the GTK thread touches a
// widget; other threads hand their calls over through the main loop.
#include "platform/window_system.hpp"

#include "platform/nearest_folder.hpp"
#include "platform/page_origin.hpp"
#include "platform/zoom_steps.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace trovella::shell::platform {

namespace {

// Desktops match the program's windows, notifications and desktop entry by
// this name (the Wayland app id; the X11 window class; the D-Bus name).
constexpr const char* kApplicationId = "org.trovella.Trovella";
// The page's messages arrive at window.webkit.messageHandlers.trovella.
constexpr const char* kMessageHandler = "trovella";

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

// The zoom step a key press asks for (+1, -1; 0 for 100 %), or nothing.
std::optional<int> zoom_key(const GdkEventKey& key) {
  if (!(key.state & GDK_CONTROL_MASK) || (key.state & (GDK_MOD1_MASK | GDK_SUPER_MASK))) return std::nullopt;
  switch (key.keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return 1;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return -1;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return 0;
    default:
      return std::nullopt;
  }
}

template <class T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // GTK thread.
  WebWindow(const WindowSettings& settings, WindowEvents events) : events_(std::move(events)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    g_object_unref(content);  // the view holds it
    // The page is lists and pictures. Painting it on the CPU spares the web
    // process setting up GL compositing, which without a GPU (software GL)
    // made the web UI appear about a second later (bench/shell_startup).
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_set_zoom_level(view_, settings.zoom);
    GdkRGBA background{((settings.background >> 16) & 0xff) / 255.0, ((settings.background >> 8) & 0xff) / 255.0,
                       (settings.background & 0xff) / 255.0, 1.0};
    webkit_web_view_set_background_color(view_, &background);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(content, "script-message-received::trovella", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
    webkit_web_view_load_uri(view_, settings.initial_page.c_str());
  }
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  void evaluate_script(std::string script) override {
    // The web view sends it to its page after the initial page's load, which
    // was asked for first, so it runs in that page.
    on_gtk_thread([script = std::move(script)](WebWindow& self) { self.run_script(script); });
  }

  void load(std::string url) override {
    on_gtk_thread([url = std::move(url)](WebWindow& self) {
      self.trusted_origin_ = origin_of(url);
      webkit_web_view_load_uri(self.view_, url.c_str());
    });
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

  void post_to_page(std::string message) override {
    on_gtk_thread([message = std::move(message)](WebWindow& self) {
      if (!self.shows_trusted_page()) return;
      // JSON is a script's literal: the page's bridge hears it as a message event.
      self.run_script("window.dispatchEvent(new MessageEvent('trovella-shell',{data:" + message + "}))");
    });
  }

  void set_title(std::string title) override {
    on_gtk_thread([title = std::move(title)](WebWindow& self) {
      gtk_window_set_title(GTK_WINDOW(self.window_), title.c_str());
    });
  }

  // GTK has no taskbar button of its own to show it on.
  void show_progress(TaskbarProgress, double) override {}

  void notify(std::string title, std::string body) override {
    on_gtk_thread([title = std::move(title), body = std::move(body)](WebWindow& self) {
      if (gtk_window_is_active(GTK_WINDOW(self.window_))) return;
      gtk_window_set_urgency_hint(GTK_WINDOW(self.window_), TRUE);
      self.send_notification(title, body);
    });
  }

  void choose_folder(std::string start, std::function<void(std::optional<std::string>)> chosen) override {
    on_gtk_thread([start = std::move(start), chosen = std::move(chosen)](WebWindow& self) mutable {
      self.open_folder_chooser(start, std::move(chosen));
    });
  }

  void close() override { on_gtk_thread([](WebWindow& self) { self.destroy(); }); }

  // GTK thread. Destroys the window, as closing it does.
  void destroy() {
    if (window_) gtk_widget_destroy(window_);
  }

 private:
  struct PendingChoice {
    GtkFileChooserNative* dialog;
    std::function<void(std::optional<std::string>)> chosen;
  };

  // Runs `action` on the GTK thread unless the window is gone by then.
  void on_gtk_thread(std::function<void(WebWindow&)> action) {
    run_on_gtk_thread([self = shared_from_this(), action = std::move(action)] {
      if (self->window_) action(*self);
    });
  }

  void run_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  bool shows_trusted_page() const {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return !trusted_origin_.empty() && uri && origin_of(uri) == trusted_origin_;
  }

  void zoom(int steps) {
    double level = steps == 0 ? 1.0 : next_zoom(webkit_web_view_get_zoom_level(view_), steps);
    webkit_web_view_set_zoom_level(view_, level);
    if (events_.zoom_changed) events_.zoom_changed(level);
  }

  void open_folder_chooser(const std::string& start, std::function<void(std::optional<std::string>)> chosen) {
    if (choice_) return chosen(std::nullopt);
    // Through the desktop's portal where there is one, else GTK's own dialog.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Choose the destination folder", GTK_WINDOW(window_),
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (std::filesystem::path folder = nearest_folder(start); !folder.empty())
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    choice_ = std::make_unique<PendingChoice>(PendingChoice{dialog, std::move(chosen)});
    g_signal_connect(dialog, "response", G_CALLBACK(on_folder_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  static void on_folder_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    std::unique_ptr<PendingChoice> choice = std::move(self.choice_);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      // The page and the backend speak UTF-8; a name that is not has no text.
      if (name && g_utf8_validate(name, -1, nullptr)) path = name;
      g_free(name);
    }
    g_object_unref(dialog);
    if (choice) choice->chosen(std::move(path));
  }

  // Registered on the session bus at the first notification, not at start.
  void send_notification(const std::string& title, const std::string& body) {
    if (!notifier_) notifier_ = register_notifier();
    if (!notifier_) return;
    GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
    g_notification_set_body(notification.get(), body.c_str());
    g_notification_set_default_action(notification.get(), "app.raise");
    g_application_send_notification(notifier_.get(), "run-ended", notification.get());
  }

  // The application id's owner on the bus, so that a desktop can bring the
  // click back here; another instance (with another backend folder) owning
  // it already, one that owns no name.
  GObjectPtr<GApplication> register_notifier() {
    for (GApplicationFlags flags : {G_APPLICATION_DEFAULT_FLAGS, G_APPLICATION_NON_UNIQUE}) {
      GObjectPtr<GApplication> app(g_application_new(kApplicationId, flags));
      GSimpleAction* raise = g_simple_action_new("raise", nullptr);
      g_signal_connect(raise, "activate", G_CALLBACK(on_notification_clicked), this);
      g_action_map_add_action(G_ACTION_MAP(app.get()), G_ACTION(raise));
      g_object_unref(raise);
      // No session bus: no notifications.
      if (!g_application_register(app.get(), nullptr, nullptr)) return nullptr;
      if (!g_application_get_is_remote(app.get())) return app;
    }
    return nullptr;
  }

  static void on_notification_clicked(GSimpleAction*, GVariant*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    if (self.window_) gtk_window_present(GTK_WINDOW(self.window_));
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    std::shared_ptr<WebWindow> self = static_cast<WebWindow*>(data)->shared_from_this();
    g_signal_handlers_disconnect_by_data(self->window_, self.get());
    g_signal_handlers_disconnect_by_data(self->view_, self.get());
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self->view_), self.get());
    if (std::unique_ptr<PendingChoice> choice = std::move(self->choice_)) {
      g_signal_handlers_disconnect_by_data(choice->dialog, self.get());
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(choice->dialog));
      g_object_unref(choice->dialog);
    }
    // Nothing is left to raise.
    if (self->notifier_) g_application_withdraw_notification(self->notifier_.get(), "run-ended");
    self->notifier_.reset();
    self->window_ = nullptr;
    self->view_ = nullptr;
    if (self->events_.destroyed) self->events_.destroyed();
  }

  // The user's close button (or the window manager's); an end asked for by
  // the system destroys the window without this.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    bool may_close = !self.events_.close_requested || self.events_.close_requested();
    return may_close ? FALSE : TRUE;
  }

  static gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer data) {
    std::optional<int> steps = zoom_key(*key);
    if (!steps) return FALSE;
    static_cast<WebWindow*>(data)->zoom(*steps);
    return TRUE;
  }

  static gboolean on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer data) {
    if (!(scroll->state & GDK_CONTROL_MASK)) return FALSE;
    auto& self = *static_cast<WebWindow*>(data);
    if (scroll->direction == GDK_SCROLL_UP || scroll->direction == GDK_SCROLL_DOWN) {
      self.zoom(scroll->direction == GDK_SCROLL_UP ? 1 : -1);
    } else if (scroll->direction == GDK_SCROLL_SMOOTH) {
      // A touchpad scrolls in small amounts: one step per wheel notch's worth.
      self.scrolled_ += scroll->delta_y;
      if (std::abs(self.scrolled_) >= 1) {
        self.zoom(self.scrolled_ < 0 ? 1 : -1);
        self.scrolled_ = 0;
      }
    }
    return TRUE;
  }

  static gboolean on_focus_in(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
    return FALSE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    if (event == WEBKIT_LOAD_COMMITTED && self.events_.page_changed) self.events_.page_changed();
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!self.shows_trusted_page() || !jsc_value_is_string(value) || !self.events_.page_message) return;
    gchar* text = jsc_value_to_string(value);
    self.events_.page_message(text);
    g_free(text);
  }

  GtkWidget* window_ = nullptr;  // owned by GTK; null once destroyed
  WebKitWebView* view_ = nullptr;
  WindowEvents events_;
  // The origin of the page that load() opened: the backend's.
  std::string trusted_origin_;
  std::unique_ptr<PendingChoice> choice_;
  GObjectPtr<GApplication> notifier_;
  double scrolled_ = 0;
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

  void create_window(const WindowSettings& settings, WindowEvents events) override {
    events.destroyed = [this, label = settings.label, destroyed = std::move(events.destroyed)] {
      if (destroyed) destroyed();
      std::lock_guard lock(mutex_);
      windows_.erase(label);
      if (windows_.empty()) gtk_main_quit();
    };
    auto window = std::make_shared<WebWindow>(settings, std::move(events));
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
  g_set_prgname(kApplicationId);
  g_set_application_name("Trovella");
  // First, so that no signal meanwhile ends the program without its cleanup.
  auto window_system = std::make_shared<GtkWindowSystem>();
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  gtk_window_set_default_icon_name(kApplicationId);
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
