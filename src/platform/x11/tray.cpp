#include "platform/x11/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/x11/app_icon.h"

namespace plinq::platform::x11 {
namespace {

constexpr const char* ITEM_ID = "quorbel-plinq";
constexpr const char* ICON_NAME = "quorbel-plinq";
// A themed picture for when ours cannot be written.
constexpr const char* STOCK_ICON = "applications-games";
constexpr int ICON_SIZE = 64;

// Hosts look the icon up by name in the item's icon folder, so the drawn picture is written as
// a file: into the user's private runtime folder, replaced at every start. Empty when there is
// no such folder or the file cannot be written.
std::string write_icon_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  std::string folder = std::string(runtime) + "/quorbel-plinq";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return {};
  std::vector<uint8_t> pixels = app_icon_rgba(ICON_SIZE);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               ICON_SIZE, ICON_SIZE, ICON_SIZE * 4, nullptr, nullptr);
  std::string file = folder + "/" + ICON_NAME + ".png";
  std::string temp = file + ".tmp";
  bool saved = gdk_pixbuf_save(pixbuf, temp.c_str(), "png", nullptr, nullptr) &&
               std::rename(temp.c_str(), file.c_str()) == 0;
  g_object_unref(pixbuf);
  return saved ? folder : std::string();
}

void on_command(GtkMenuItem*, gpointer flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_relaxed);
}

// Bounded, so a flood on the bus cannot hold up the frame.
void iterate_main_context() {
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace

struct Tray::State {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GDBusConnection* bus = nullptr;
  GCancellable* cancellable = nullptr;
  guint host_signals = 0;
  // The item is registered with a watcher, and the watcher has a host that shows items (a
  // watcher alone, with no panel, shows nothing).
  bool connected = false;
  bool host = false;
};

namespace {

constexpr const char* WATCHER = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";

void on_host_answer(GObject* bus, GAsyncResult* result, gpointer state) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    // Cancelled: the state is gone. Any other failure: no host known.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      static_cast<Tray::State*>(state)->host = false;
    g_clear_error(&error);
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  static_cast<Tray::State*>(state)->host =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ask_for_host(Tray::State* state) {
  g_dbus_connection_call(state->bus, WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", WATCHER, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         state->cancellable, on_host_answer, state);
}

void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* member, GVariant*, gpointer state) {
  if (g_strcmp0(member, "StatusNotifierHostRegistered") == 0)
    static_cast<Tray::State*>(state)->host = true;
  else if (g_strcmp0(member, "StatusNotifierHostUnregistered") == 0)
    ask_for_host(static_cast<Tray::State*>(state));
}

void on_connection_changed(AppIndicator*, gboolean connected, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  state->connected = connected != FALSE;
  state->host = false;
  if (state->connected) ask_for_host(state);
}

// False when the desktop can show no icon (no session bus, no display for GTK); nothing is
// printed then. Tried once per process.
bool gtk_ready() {
  static const bool READY = [] {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      g_clear_error(&error);
      return false;
    }
    g_object_unref(bus);
    // GTK must not change the program's locale (number formats in the settings file).
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return READY;
}

}  // namespace

Tray::Tray() = default;

Tray::~Tray() { remove(); }

void Tray::add() {
  if (state_ != nullptr || !gtk_ready()) return;
  state_ = std::make_unique<State>();
  // The process's shared connection, which the indicator uses too.
  state_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  state_->cancellable = g_cancellable_new();
  state_->host_signals = g_dbus_connection_signal_subscribe(
      state_->bus, WATCHER, WATCHER, nullptr, WATCHER_PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_watcher_signal, state_.get(), nullptr);

  GtkWidget* menu = gtk_menu_new();
  struct Command {
    const char* label;
    std::atomic<bool>* flag;
  };
  for (const Command& c : {Command{"Открыть", &TRAY_SHOW_REQUEST},
                           Command{"Оверлей вкл/выкл", &OVERLAY_TOGGLE_REQUEST},
                           Command{"Выход", &TRAY_QUIT_REQUEST}}) {
    GtkWidget* item = gtk_menu_item_new_with_label(c.label);
    g_signal_connect(item, "activate", G_CALLBACK(on_command), c.flag);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }
  state_->menu = GTK_WIDGET(g_object_ref_sink(menu));

  std::string folder = write_icon_folder();
  state_->indicator =
      folder.empty()
          ? app_indicator_new(ITEM_ID, STOCK_ICON, APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(ITEM_ID, ICON_NAME, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                        folder.c_str());
  // Without a watcher the library would fall back to an old-style status icon, whose set-up
  // reads the icon theme's search path and can crash in it; no panel means no icon here.
  APP_INDICATOR_GET_CLASS(state_->indicator)->fallback = nullptr;
  APP_INDICATOR_GET_CLASS(state_->indicator)->unfallback = nullptr;
  g_signal_connect(state_->indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                   G_CALLBACK(on_connection_changed), state_.get());
  app_indicator_set_title(state_->indicator, "quorbel");
  app_indicator_set_menu(state_->indicator, GTK_MENU(state_->menu));
  // Hosts open the menu on a click; the middle button opens the window, as a left click on
  // the Windows icon does.
  GList* items = gtk_container_get_children(GTK_CONTAINER(state_->menu));
  app_indicator_set_secondary_activate_target(state_->indicator, GTK_WIDGET(items->data));
  g_list_free(items);
  app_indicator_set_status(state_->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

void Tray::remove() {
  if (state_ == nullptr) return;
  app_indicator_set_status(state_->indicator, APP_INDICATOR_STATUS_PASSIVE);
  g_signal_handlers_disconnect_by_data(state_->indicator, state_.get());
  g_cancellable_cancel(state_->cancellable);
  g_object_unref(state_->cancellable);
  g_dbus_connection_signal_unsubscribe(state_->bus, state_->host_signals);
  g_object_unref(state_->indicator);
  gtk_widget_destroy(state_->menu);
  g_object_unref(state_->menu);
  // The withdrawal and the answer to the click that may have led here leave now: the program
  // may end right after.
  iterate_main_context();
  g_dbus_connection_flush_sync(state_->bus, nullptr, nullptr);
  g_object_unref(state_->bus);
  state_.reset();
}

bool Tray::shown() const { return state_ != nullptr && state_->connected && state_->host; }

void Tray::pump() {
  if (state_ != nullptr) iterate_main_context();
}

}  // namespace plinq::platform::x11
