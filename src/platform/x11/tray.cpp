#include "platform/x11/tray.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/x11/app_icon.h"

namespace plinq::platform::x11 {
namespace {

constexpr const char* WATCHER = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* ITEM = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* ITEM_ID = "quorbel-plinq";
constexpr const char* TITLE = "quorbel";
// Hosts pick the picture nearest their icon size.
constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64};

// What hosts read of an item; the methods are what they call on a click or the wheel.
constexpr const char* ITEM_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// The popup's entries, with the command ids of the Windows icon's popup.
struct Command {
  int id;
  const char* label;
  std::atomic<bool>* flag;
};
const Command COMMANDS[] = {{1, "Открыть", &TRAY_SHOW_REQUEST},
                            {2, "Оверлей вкл/выкл", &OVERLAY_TOGGLE_REQUEST},
                            {3, "Выход", &TRAY_QUIT_REQUEST}};

// The icon at each size as ARGB32 in network byte order, the form items hand to hosts.
GVariant* icon_pixmaps() {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (int size : ICON_SIZES) {
    std::vector<uint8_t> rgba = app_icon_rgba(size);
    std::vector<uint8_t> argb(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      argb[i] = rgba[i + 3];
      argb[i + 1] = rgba[i];
      argb[i + 2] = rgba[i + 1];
      argb[i + 3] = rgba[i + 2];
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", size, size, bytes);
  }
  return g_variant_ref_sink(g_variant_builder_end(&list));
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Bounded, so a flood on the bus cannot hold up the frame.
void iterate_main_context() {
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace

struct Tray::State {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  GVariant* pixmaps = nullptr;
  DbusmenuServer* menu = nullptr;
  std::string name;  // the item's own well-known name on the bus
  guint object = 0;
  guint owner = 0;
  guint watch = 0;
  guint host_signals = 0;
  // Calls to the watcher in flight; cancelled when it goes, so a late answer from a watcher
  // that is gone cannot mark the icon shown.
  GCancellable* calls = nullptr;
  bool name_owned = false;
  bool watcher = false;
  // The watcher took the item, and it has a host that shows items (a watcher alone, with no
  // panel, shows nothing).
  bool registered = false;
  bool host = false;
};

namespace {

void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  // A left click shows the window, as the Windows icon's left-button release does. The popup
  // is drawn by the host from the exported menu; the middle button and the wheel do nothing.
  if (g_strcmp0(method, "Activate") == 0) TRAY_SHOW_REQUEST.store(true);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* property, GError** error, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  const std::string_view p = property;
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(ITEM_ID);
  if (p == "Title") return g_variant_new_string(TITLE);
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconPixmap") return g_variant_ref(state->pixmaps);
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return no_pixmaps();
  if (p == "IconThemePath" || p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" ||
      p == "AttentionMovieName")
    return g_variant_new_string("");
  if (p == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), TITLE, "");
  // Not a menu only: a left click activates the item instead of opening the popup.
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (p == "Menu") return g_variant_new_object_path(MENU_PATH);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// Takes a call's answer into `reply`: true when the call failed, false when it was answered or
// cancelled (then the state may be gone and must not be touched).
bool failed(GObject* bus, GAsyncResult* result, GVariant** reply) {
  GError* error = nullptr;
  *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (*reply != nullptr) return false;
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  return !cancelled;
}

void on_host_answer(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = nullptr;
  if (failed(bus, result, &reply)) static_cast<Tray::State*>(data)->host = false;
  if (reply == nullptr) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  static_cast<Tray::State*>(data)->host =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ask_for_host(Tray::State* state) {
  g_dbus_connection_call(state->bus, WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", WATCHER, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, state->calls,
                         on_host_answer, state);
}

void on_registered(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = nullptr;
  if (failed(bus, result, &reply)) static_cast<Tray::State*>(data)->registered = false;
  if (reply == nullptr) return;
  g_variant_unref(reply);
  auto* state = static_cast<Tray::State*>(data);
  state->registered = true;
  ask_for_host(state);
}

// Once the item has its name and a watcher is there; again whenever a watcher comes back (a
// panel restarted, or started after the program).
void try_register(Tray::State* state) {
  if (!state->name_owned || !state->watcher) return;
  g_dbus_connection_call(state->bus, WATCHER, WATCHER_PATH, WATCHER, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", state->name.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, state->calls, on_registered, state);
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  state->name_owned = true;
  try_register(state);
}

void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<Tray::State*>(data)->name_owned = false;
}

void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  state->watcher = true;
  try_register(state);
}

void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  state->watcher = false;
  state->registered = false;
  state->host = false;
  g_cancellable_cancel(state->calls);
  g_object_unref(state->calls);
  state->calls = g_cancellable_new();
}

void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* member, GVariant*, gpointer data) {
  auto* state = static_cast<Tray::State*>(data);
  if (g_strcmp0(member, "StatusNotifierHostRegistered") == 0)
    state->host = true;
  else if (g_strcmp0(member, "StatusNotifierHostUnregistered") == 0)
    ask_for_host(state);
}

void on_command(DbusmenuMenuitem*, guint, gpointer flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_relaxed);
}

DbusmenuServer* export_menu() {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const Command& c : COMMANDS) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new_with_id(c.id);
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, c.label);
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_command), c.flag);
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);
  }
  DbusmenuServer* server = dbusmenu_server_new(MENU_PATH);
  dbusmenu_server_set_root(server, root);
  g_object_unref(root);
  return server;
}

}  // namespace

Tray::Tray() = default;

Tray::~Tray() { remove(); }

void Tray::add() {
  if (state_ != nullptr) return;
  // No session bus: no icon, and nothing said.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return;
  }
  state_ = std::make_unique<State>();
  State& s = *state_;
  // The process's shared connection, which the menu's server uses too.
  s.bus = bus;
  s.calls = g_cancellable_new();
  s.pixmaps = icon_pixmaps();
  s.node = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
  static const GDBusInterfaceVTable VTABLE{on_item_call, on_item_property, nullptr, {}};
  s.object = g_dbus_connection_register_object(s.bus, ITEM_PATH, s.node->interfaces[0], &VTABLE,
                                               &s, nullptr, nullptr);
  s.menu = export_menu();
  s.host_signals = g_dbus_connection_signal_subscribe(s.bus, WATCHER, WATCHER, nullptr, WATCHER_PATH,
                                                      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                      on_watcher_signal, &s, nullptr);
  s.name = std::string(ITEM) + "-" + std::to_string(::getpid()) + "-1";
  s.owner = g_bus_own_name_on_connection(s.bus, s.name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         on_name_acquired, on_name_lost, &s, nullptr);
  s.watch = g_bus_watch_name_on_connection(s.bus, WATCHER, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_watcher_appeared, on_watcher_vanished, &s, nullptr);
}

void Tray::remove() {
  if (state_ == nullptr) return;
  State& s = *state_;
  g_cancellable_cancel(s.calls);
  g_bus_unwatch_name(s.watch);
  g_dbus_connection_signal_unsubscribe(s.bus, s.host_signals);
  // Watchers drop an item whose name goes.
  g_bus_unown_name(s.owner);
  if (s.object != 0) g_dbus_connection_unregister_object(s.bus, s.object);
  // The withdrawal and the answer to the click that may have led here leave now: the program
  // may end right after.
  iterate_main_context();
  g_object_unref(s.menu);
  g_dbus_connection_flush_sync(s.bus, nullptr, nullptr);
  g_object_unref(s.calls);
  g_variant_unref(s.pixmaps);
  g_dbus_node_info_unref(s.node);
  g_object_unref(s.bus);
  state_.reset();
}

bool Tray::shown() const { return state_ != nullptr && state_->registered && state_->host; }

void Tray::pump() {
  if (state_ != nullptr) iterate_main_context();
}

}  // namespace plinq::platform::x11
