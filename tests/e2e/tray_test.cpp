// The tray icon for real: the menu window's process on a private session bus, with a stand-in
// StatusNotifierWatcher (the part of a desktop panel that takes the icons) in this test, and the
// icon's menu worked through its exported com.canonical.dbusmenu interface as a panel would.
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/tray_host.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using e2e::connect_to;
using e2e::SessionBus;

// Each test starts one child process on a private bus and judges it by the lines in its output
// file, its exit code and, for the whole program, its settings file. StandInWatcher takes
// registrations on a thread with its own GLib context and hands the recorded bus names and object
// paths to the test. Panel then makes blocking calls to those names from the test's thread. The
// bus has to be up before either of them connects, and an item has to be registered before Panel
// has anything to call.
constexpr const char* WATCHER_XML = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Takes the watcher's well-known name on the bus and records the items that register, on a
// thread of its own with its own main context. It has no host (no panel showing the items) until
// one is announced.
class StandInWatcher {
 public:
  // Returns once the name is owned, on a failure, or after ten seconds, so a test has to ask
  // owns_name() before it relies on the watcher.
  explicit StandInWatcher(const std::string& address) : thread_([this, address] { run(address); }) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, 10s, [this] { return owned_ || failed_; });
  }
  // loop_ is still null when the connection failed; run() then returns by itself and the join is
  // all that is left.
  ~StandInWatcher() {
    if (loop_ != nullptr) {
      GMainContext* context = g_main_loop_get_context(loop_);
      // The loop's own thread holds the context, so the quit is queued there and ends
      // g_main_loop_run from inside.
      g_main_context_invoke(context, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, loop_);
    }
    // run() still uses the members while it gives up the name and closes the bus, so they must
    // outlive it.
    thread_.join();
  }

  // A panel has come: the property says so and the signal tells the items.
  void announce_host() {
    {
      // The flag changes before the signal goes out: an item that hears the signal may read the
      // property at once and must find it true.
      std::lock_guard lock(mutex_);
      host_ = true;
    }
    // Emits from the watcher's thread, where bus_ was set. This needs loop_, which exists once
    // owns_name() has returned true.
    g_main_context_invoke(g_main_loop_get_context(loop_), [](gpointer self) -> gboolean {
      auto* w = static_cast<StandInWatcher*>(self);
      g_dbus_connection_emit_signal(w->bus_, nullptr, "/StatusNotifierWatcher",
                                    "org.kde.StatusNotifierWatcher", "StatusNotifierHostRegistered",
                                    nullptr, nullptr);
      return G_SOURCE_REMOVE;
    }, this);
  }

  bool owns_name() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  // (bus name, object path) of each registered item.
  std::vector<std::pair<std::string, std::string>> items() {
    // Hands out a copy made under the lock, so the caller can go through it while on_call adds
    // another item.
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  // Sets up the connection, the object and the name in that order, serves calls until the
  // destructor quits the loop, then undoes it all on the same thread.
  void run(const std::string& address) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers callbacks to the context that is the thread's default at registration, so
    // this comes before the object and the name below; otherwise they would wait for a loop nobody
    // runs.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = connect_to(address, "watcher");
    if (bus == nullptr) {
      // Wakes the constructor at once instead of leaving it to its ten-second limit.
      std::lock_guard lock(mutex_);
      failed_ = true;
      ready_.notify_all();
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
      return;
    }
    // Needs no lock: it is written before the loop runs and read by announce_host's callback on
    // this same thread.
    bus_ = bus;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
    // There is no setter, as every property in WATCHER_XML is read-only.
    static const GDBusInterfaceVTable VTABLE{on_call, on_get_property, nullptr, {}};
    // The object is exported before the name is asked for, so a program that sees the name appear
    // can register right away.
    guint object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                     &VTABLE, this, nullptr, nullptr);
    // With these flags an existing owner is not replaced; if the name is taken, the second
    // callback runs and the constructor stops waiting.
    guint name = g_bus_own_name_on_connection(
        bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          auto* w = static_cast<StandInWatcher*>(self);
          std::lock_guard lock(w->mutex_);
          w->owned_ = true;
          w->ready_.notify_all();
        },
        [](GDBusConnection*, const gchar*, gpointer self) {
          auto* w = static_cast<StandInWatcher*>(self);
          std::lock_guard lock(w->mutex_);
          w->failed_ = true;
          w->ready_.notify_all();
        },
        this, nullptr);
    {
      // The name callbacks run only when the loop does, so loop_ is set by the time owned_ can
      // become true.
      std::lock_guard lock(mutex_);
      loop_ = g_main_loop_new(context, FALSE);
    }
    g_main_loop_run(loop_);
    g_bus_unown_name(name);
    g_dbus_connection_unregister_object(bus, object);
    // Sends what is still queued, such as a last reply or signal, before the connection closes.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Runs on the watcher's thread for both declared methods. Registering a host records nothing and
  // gets the same empty reply.
  static void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self) {
    auto* w = static_cast<StandInWatcher*>(self);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      const gchar* service = nullptr;
      // "&s" lends the string out of the parameters, so it is not freed here; the pair below keeps
      // its own copies.
      g_variant_get(parameters, "(&s)", &service);
      // An item names its object path (its bus name is the sender) or its bus name.
      std::pair<std::string, std::string> item =
          service[0] == '/' ? std::make_pair(std::string(sender), std::string(service))
                            : std::make_pair(std::string(service), std::string("/StatusNotifierItem"));
      {
        // Recorded before the reply is sent, so an item whose call has returned is already in
        // items().
        std::lock_guard lock(w->mutex_);
        w->items_.push_back(item);
      }
      // The signal carries name and path as one string: ":1.5" and "/StatusNotifierItem" go out as
      // ":1.5/StatusNotifierItem".
      g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher",
                                    "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                    g_variant_new("(s)", (item.first + item.second).c_str()), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Called on the watcher's thread for each read; the lock is for host_, which the test's thread
  // changes, and for items_.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError**, gpointer self) {
    auto* w = static_cast<StandInWatcher*>(self);
    std::lock_guard lock(w->mutex_);
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(w->host_);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder list;
    // What is left is the list of items. Naming the type up front lets an empty list be built as a
    // valid empty array.
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& [service, path] : w->items_)
      g_variant_builder_add(&list, "s", (service + path).c_str());
    return g_variant_builder_end(&list);
  }

  // Guards owned_, failed_, host_ and items_, which the test's thread and the watcher's thread
  // share.
  std::mutex mutex_;
  std::condition_variable ready_;
  bool owned_ = false;
  bool failed_ = false;
  bool host_ = false;
  GDBusConnection* bus_ = nullptr;
  std::vector<std::pair<std::string, std::string>> items_;
  GMainLoop* loop_ = nullptr;
  // Declared last because members are built in this order: the thread starts in the constructor's
  // list and uses all those above.
  std::thread thread_;
};

// A client of the bus, as a panel is: reads the item's menu and clicks its entries.
class Panel {
 public:
  explicit Panel(const std::string& address) : bus_(connect_to(address, "panel")) {}
  ~Panel() {
    if (bus_ != nullptr) g_object_unref(bus_);
  }

  // Waits up to five seconds for the answer. The caller owns the reply and has to release it; a
  // null one has already been reported as a test failure, so callers just return an empty result.
  GVariant* call(const std::string& service, const std::string& path, const char* interface,
                 const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, service.c_str(), path.c_str(), interface,
                                                  method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  5000, nullptr, &error);
    if (reply == nullptr) {
      ADD_FAILURE() << method << ": " << error->message;
      g_clear_error(&error);
    }
    return reply;
  }

  // Reads one property by the standard Get call. Strings and object paths are accepted, as "Menu"
  // is a path and "Title" a string; another type gives an empty string.
  std::string string_property(const std::string& service, const std::string& path,
                              const char* interface, const char* name) {
    GVariant* reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, name));
    if (reply == nullptr) return {};
    GVariant* value = nullptr;
    // Get wraps its answer in a variant; this takes out a new reference to the inner value,
    // released apart from the reply.
    g_variant_get(reply, "(v)", &value);
    std::string out = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                              g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                          ? g_variant_get_string(value, nullptr)
                          : "";
    g_variant_unref(value);
    g_variant_unref(reply);
    return out;
  }

  // The entries of the menu's top level: (id, label).
  std::vector<std::pair<int, std::string>> entries(const std::string& service, const std::string& menu) {
    // Asks for labels alone; the closing null ends the list for "^as".
    const char* names[] = {"label", nullptr};
    // Parent 0 is the menu's root and depth -1 sets no limit; the loop below still reads only the
    // first level.
    GVariant* reply = call(service, menu, "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii^as)", 0, -1, names));
    std::vector<std::pair<int, std::string>> out;
    if (reply == nullptr) return out;
    // The reply is (revision, layout) and a layout is (id, properties, children), hence the
    // indexes 1 and 2.
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      // Every child sits in a variant of its own and has to be unboxed before its fields can be
      // read.
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* props = nullptr;
      g_variant_get_child(child, 0, "i", &id);
      props = g_variant_get_child_value(child, 1);
      const gchar* label = nullptr;
      // An entry without a label, such as a separator, still counts, with an empty text, so the
      // tests' size checks would notice it.
      if (!g_variant_lookup(props, "label", "&s", &label)) label = "";
      out.emplace_back(id, label);
      // label points into props, so props is released only after out has its copy.
      g_variant_unref(props);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return out;
  }

  // Whether the icon's pictures hold one of the size they say (ARGB, 4 bytes a pixel).
  bool has_picture(const std::string& service, const std::string& path) {
    GVariant* reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
    if (reply == nullptr) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    bool found = false;
    // The type is checked first because the iterator's format below must match the value exactly.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
      GVariantIter iter;
      g_variant_iter_init(&iter, value);
      gint32 w = 0, h = 0;
      GVariant* bytes = nullptr;
      while (g_variant_iter_next(&iter, "(ii@ay)", &w, &h, &bytes)) {
        // A 22 x 22 picture needs 1936 bytes. The sizes are tested as positive before the cast, so
        // a negative one cannot turn into a huge unsigned count.
        found = found || (w > 0 && h > 0 && g_variant_n_children(bytes) == static_cast<gsize>(w) * h * 4);
        // Each turn of the iterator hands over a new reference to the bytes, so the loop goes
        // through all pictures and releases every one.
        g_variant_unref(bytes);
      }
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return found;
  }

  void activate(const std::string& service, const std::string& path) {
    GVariant* reply = call(service, path, "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 10, 10));
    if (reply != nullptr) g_variant_unref(reply);
  }

  // The id must come from entries(), since the item numbers its own menu; position in the list is
  // not the id.
  void click(const std::string& service, const std::string& menu, int id) {
    GVariant* reply = call(service, menu, "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (reply != nullptr) g_variant_unref(reply);
  }

 private:
  GDBusConnection* bus_ = nullptr;
};

// Gives each test a folder of its own and at most one child. start() runs the menu driver, which
// prints a line for each event; start_program() runs the whole program, whose output is expected
// to stay empty.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(1024, 768)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    output = home + "/output.txt";
  }
  void TearDown() override {
    // The child ends before its folder goes, as its output and settings are kept there.
    e2e::kill_child(pid);
    std::filesystem::remove_all(home);
  }
  void start(const std::string& bus_address) {
    pid = e2e::spawn(PLINQ_MENU_DRIVER,
                     {"DBUS_SESSION_BUS_ADDRESS=" + bus_address, "XDG_RUNTIME_DIR=" + home}, output);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_line("menu ready", 20s)) << e2e::read_file(output);
  }
  bool wait_for_line(const std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // The added newline lets the first line match too, and the one after `line` keeps out a
      // half-written last line. The search covers all output so far, so a repeated event needs a
      // text of two lines, such as "open\nopen".
      if (("\n" + e2e::read_file(output)).find("\n" + line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The whole program on that bus, with a settings folder here, talking to no service.
  void start_program(const std::string& bus_address) {
    // Unlike start(), this does not wait for the program to be ready, as it prints no line to say
    // so; the tests watch the watcher's items or sleep.
    pid = e2e::spawn(PLINQ_PROGRAM,
                     {"DBUS_SESSION_BUS_ADDRESS=" + bus_address, "XDG_RUNTIME_DIR=" + home, "APPDATA=" + home,
                      "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/", "PLINQ_SERVICE_BASE=http://127.0.0.1:9/api/plinq",
                      "PLINQ_UPDATE_MIRRORS=http://127.0.0.1:9/app http://127.0.0.1:9/app"},
                     output);
    ASSERT_GT(pid, 0);
  }
  // The exit code after a normal end, -1 otherwise.
  int exit_code(std::chrono::milliseconds limit) {
    // When the limit passes, pid is kept, so a later call or TearDown can still reach the child.
    std::optional<int> status = e2e::wait_exit(pid, limit);
    if (!status) return -1;
    // The child has been reaped and its number may be given to another process, so it must not be
    // signalled again.
    pid = -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  std::string home, output;
  pid_t pid = -1;
};

TEST_F(TrayTest, WithoutASessionBusTheProgramRunsWithoutAnIconAndSaysNothing) {
  // The address names a socket that does not exist, so connecting fails rather than hangs.
  start("unix:path=" + home + "/no-bus");
  std::this_thread::sleep_for(1500ms);
  ::kill(pid, SIGTERM);
  // Zero shows that the driver handled SIGTERM and ended by itself; death by the signal would give
  // -1.
  EXPECT_EQ(exit_code(10s), 0);
  EXPECT_EQ(e2e::read_file(output), "menu ready\nended\n");
}

// No watcher at first, then a watcher without a panel: no icon shown and not a word. A panel that
// comes later shows the icon, and its menu's entries do what they say; "Выход" ends the run.
TEST_F(TrayTest, APanelThatComesLaterTakesTheIconAndItsMenuWorks) {
  SessionBus bus(home);
  ASSERT_FALSE(bus.address.empty());
  start(bus.address);
  // Time for a complaint about the absent watcher to reach the output, if there were one.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(e2e::read_file(output), "menu ready\n");

  StandInWatcher watcher(bus.address);
  ASSERT_TRUE(watcher.owns_name());
  // Registration arrives on the watcher's thread, so the test polls; if the deadline passes, the
  // list is empty and the size check fails.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (watcher.items().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<std::pair<std::string, std::string>> items = watcher.items();
  ASSERT_EQ(items.size(), 1u);
  // Registering is not being shown: with no host, the line must stay away for the whole second.
  EXPECT_FALSE(wait_for_line("tray shown", 1s));
  watcher.announce_host();
  ASSERT_TRUE(wait_for_line("tray shown", 10s)) << e2e::read_file(output);
  // These names refer into the local copy `items`, which lives to the end of the test.
  const auto& [service, path] = items[0];

  Panel panel(bus.address);
  const char* item = "org.kde.StatusNotifierItem";
  EXPECT_EQ(panel.string_property(service, path, item, "Title"), "quorbel");
  EXPECT_TRUE(panel.has_picture(service, path)) << "hosts skip pictures whose size is not 4 x w x h";
  std::string menu = panel.string_property(service, path, item, "Menu");
  ASSERT_FALSE(menu.empty());

  std::vector<std::pair<int, std::string>> entries = panel.entries(service, menu);
  // Fatal, because the lines below index all three entries.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, "Открыть");
  EXPECT_EQ(entries[1].second, "Оверлей вкл/выкл");
  EXPECT_EQ(entries[2].second, "Выход");
  // Clicked out of menu order, so an answer that went by order of clicks and not by id would show.
  panel.click(service, menu, entries[1].first);
  EXPECT_TRUE(wait_for_line("toggle", 5s));
  panel.click(service, menu, entries[0].first);
  EXPECT_TRUE(wait_for_line("open", 5s));
  // What hosts call on a left click: the window, as "Открыть".
  panel.activate(service, path);
  // A single "open" is already there from the menu click, so only two in a row prove the
  // activation.
  EXPECT_TRUE(wait_for_line("open\nopen", 5s));
  panel.click(service, menu, entries[2].first);
  EXPECT_EQ(exit_code(10s), 0);
  // The full text also rules out an event that fired twice or a stray message.
  EXPECT_EQ(e2e::read_file(output), "menu ready\ntray shown\ntoggle\nopen\nopen\nquit\nended\n");
}

// The whole program: its icon registers once the menu has loaded, and "Выход" ends the run with
// what changed just before saved.
TEST_F(TrayTest, TheProgramsQuitEntryEndsItWithItsSettingsSaved) {
  SessionBus bus(home);
  ASSERT_FALSE(bus.address.empty());
  StandInWatcher watcher(bus.address);
  ASSERT_TRUE(watcher.owns_name());
  // Announced before the program starts, so the property is true from its first read and no signal
  // is needed.
  watcher.announce_host();
  const std::string folder = home + "/quorbel plinq";
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program reads it.
  std::ofstream(folder + "/settings.json") << R"({"show":true})";
  start_program(bus.address);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (watcher.items().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<std::pair<std::string, std::string>> items = watcher.items();
  ASSERT_EQ(items.size(), 1u) << e2e::read_file(output);
  const auto& [service, path] = items[0];
  Panel panel(bus.address);
  std::string menu = panel.string_property(service, path, "org.kde.StatusNotifierItem", "Menu");
  std::vector<std::pair<int, std::string>> entries = panel.entries(service, menu);
  ASSERT_EQ(entries.size(), 3u);
  panel.click(service, menu, entries[1].first);  // "Оверлей вкл/выкл": "show" becomes false
  panel.click(service, menu, entries[2].first);  // "Выход", before the 300 ms save
  EXPECT_EQ(exit_code(20s), 0) << e2e::read_file(output);
  EXPECT_NE(e2e::read_file(folder + "/settings.json").find(R"("show":false)"), std::string::npos);
  EXPECT_EQ(e2e::read_file(output), "");
}

TEST_F(TrayTest, WithoutAWatcherTheProgramRunsWithoutAnIconAndSaysNothing) {
  SessionBus bus(home);
  ASSERT_FALSE(bus.address.empty());
  start_program(bus.address);
  std::this_thread::sleep_for(4s);
  // A zero limit only looks. No status means the child has not been reaped, so pid is still its
  // own for the signal below.
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "still running";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(exit_code(20s), 0);
  EXPECT_EQ(e2e::read_file(output), "");
}

}  // namespace
}  // namespace plinq
