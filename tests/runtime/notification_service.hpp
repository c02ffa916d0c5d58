#pragma once
// A desktop notification service (org.freedesktop.Notifications) on a
// private session bus of the test's own: it records what it is asked to
// show and can report a click on a notification, as a notification daemon
// does. It answers on a thread of its own: WebKit asks it synchronously
// from the main thread.
#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "loop_driver.hpp"

namespace veloro::test {

struct ShownNotification {
  guint id = 0;
  std::string app_name;
  std::string icon;
  std::string summary;
  std::string body;
  std::string desktop_entry;  // the "desktop-entry" hint: where the desktop finds the name and icon
};

// A private session bus for a scenario's process and the WebKit processes it
// starts. Up before anything connects to a session bus.
struct PrivateBus {
  PrivateBus() : bus(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    // g_test_dbus_up() unsets DISPLAY (against X11 auto-launch); the windows need it.
    const char* display = g_getenv("DISPLAY");
    std::string kept = display ? display : "";
    g_test_dbus_up(bus);
    if (display) g_setenv("DISPLAY", kept.c_str(), TRUE);
  }
  ~PrivateBus() {
    // Stopped and left, not taken down: WebKit keeps the session bus
    // connection for the life of the process, and taking the bus down (which
    // releasing the object also does) waits 30 s for that connection to go.
    // The scenario's process ends right after.
    g_test_dbus_stop(bus);
  }
  const char* address() const { return g_test_dbus_get_bus_address(bus); }
  GTestDBus* bus;
};

class NotificationService {
 public:
  explicit NotificationService(const char* bus_address) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address = std::string(bus_address), &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      serve(address.c_str());
      loop_ = g_main_loop_new(context, FALSE);
      ready.set_value();
      g_main_loop_run(loop_);
      g_dbus_connection_unregister_object(connection_, registration_);
      g_object_unref(connection_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    started.wait();
  }
  ~NotificationService() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

 private:
  void serve(const char* bus_address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        bus_address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) fail(error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    if (!node) fail(error);
    static const GDBusInterfaceVTable vtable{&NotificationService::on_call, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration_) fail(error);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) fail(error);
    g_variant_unref(reply);
  }

 public:
  // Any thread.
  std::vector<ShownNotification> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Any thread: the user clicked the notification.
  void click(guint id) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
  }

 private:
  static constexpr const char* kInterface = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)XML";

  [[noreturn]] static void fail(GError* error) {
    say("notification service failed: %s", error ? error->message : "?");
    std::_Exit(5);
  }

  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<NotificationService*>(data);
    std::string name = method;
    if (name == "GetCapabilities") {
      const char* capabilities[] = {"actions", "body", "persistence", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "veloro", "1", "1.2"));
    } else if (name == "Notify") {
      const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint replaces = 0;
      GVariant* hints = nullptr;
      g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, &hints,
                    nullptr);
      const char* desktop_entry = "";
      g_variant_lookup(hints, "desktop-entry", "&s", &desktop_entry);
      ShownNotification shown{0, app, icon, summary, body, desktop_entry};
      g_variant_unref(hints);
      {
        std::lock_guard lock(self->mutex_);
        shown.id = replaces ? replaces : ++self->next_id_;
      }
      say("notify app=%s icon=%s summary=%s body=%s desktop-entry=%s", app, icon, summary, body,
          shown.desktop_entry.c_str());
      // The reply goes out before the notification counts as shown: a test
      // clicks a shown one, and WebKit knows a notification only by the id
      // this reply brings, so a click sent before it would go unheard.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
      std::lock_guard lock(self->mutex_);
      self->shown_.push_back(shown);
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  mutable std::mutex mutex_;
  std::vector<ShownNotification> shown_;
  guint next_id_ = 0;
};

}  // namespace veloro::test
