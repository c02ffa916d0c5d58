// The desktop colour scheme over D-Bus. The settings portal is a peer
// outside this system; here a small fake serves its one method and signal
// on a private session bus (GLib's GTestDBus runs a dbus-daemon of its own),
// and the real GDBus client code talks to it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "loop_driver.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/theme/theme_watcher.hpp"
#include "support/scenario.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Each row hands theme_from_portal_value one shape a portal answer can take. Only an unsigned
// 32-bit number counts, bare or inside one or two variants. A value of another type gives no
// theme, so int32 1 is rejected although uint32 1 means dark.
TEST(PortalValue, ThemeFromTheAnswerShape) {
  struct Case {
    const char* name;
    // The g_variant_new_* calls return floating references, which nobody owns until the loop below
    // sinks them.
    GVariant* value;
    std::optional<Theme> theme;
  };
  const Case cases[] = {
      {"1 is dark", g_variant_new_uint32(1), Theme::Dark},
      {"0 is light", g_variant_new_uint32(0), Theme::Light},
      {"2 (prefer light) is light", g_variant_new_uint32(2), Theme::Light},
      {"wrapped once", g_variant_new_variant(g_variant_new_uint32(1)), Theme::Dark},
      {"wrapped twice", g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1))), Theme::Dark},
      {"a signed number is not an answer", g_variant_new_int32(1), std::nullopt},
      {"a string is not an answer", g_variant_new_string("dark"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sinking turns the floating reference into one that the pointer owns and releases. In the
    // wrapped rows the outer variant already took over the inner one, so releasing the outer is
    // enough.
    glib::GVariantPtr value(g_variant_ref_sink(c.value));
    EXPECT_EQ(theme_from_portal_value(value.get()), c.theme);
  }
  EXPECT_EQ(theme_from_portal_value(nullptr), std::nullopt);
}

// GDBus checks incoming calls against this description before it calls on_method, so a Read
// arrives there with exactly two strings.
constexpr const char* kPortalXml = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// Owns "org.freedesktop.portal.Desktop" on the session bus from a thread of
// its own and answers Read("org.freedesktop.appearance", "color-scheme")
// with a nested variant, as older portals do.
class FakePortal {
 public:
  // The thread starts in the body, when all members are initialised, since serve() uses the mutex
  // and the condition variable declared after thread_. The wait ends once the name has been asked
  // for, whether or not it was granted, so a test that depends on the name checks owns_name().
  FakePortal() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait(lock, [&] { return ready_; });
  }
  // The quit is passed to the portal's own context. The join comes before the two unrefs because
  // serve() uses the loop and the context until it returns.
  ~FakePortal() {
    g_main_context_invoke(
        context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  bool owns_name() const { return owns_name_; }
  // Holds every Read from now on without answering, as a hung portal does.
  void stop_answering() { silent_ = true; }
  int unanswered_reads() const { return unanswered_.load(); }
  // Changes what later Reads answer and announces nothing; emit() is the separate step that sends
  // a signal.
  void set_scheme(uint32_t scheme) { scheme_ = scheme; }
  // Sends SettingChanged to every listener on the bus and leaves scheme_ alone, so a Read after
  // emit(..., 1) still answers with the last set_scheme() value.
  void emit(const char* space, const char* key, uint32_t value) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", space, key, g_variant_new_uint32(value)), nullptr);
    // Emitting only queues the message; the flush blocks until it has been written to the bus.
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
  }

 private:
  // Runs on the portal's thread, because serve() registers the object while its context is that
  // thread's default. The fields that tests change from their own thread are therefore atomic.
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    const char* space = nullptr;
    const char* key = nullptr;
    // With "&s" the strings point into `parameters`, so they are not freed and last only as long
    // as it does.
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (std::string(method) != "Read" || std::string(space) != "org.freedesktop.appearance" ||
        std::string(key) != "color-scheme") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "unknown");
      return;
    }
    // Checked after the names, so unanswered_ counts colour scheme Reads only.
    if (self->silent_) {
      ++self->unanswered_;
      self->held_.push_back(g_object_ref(invocation));  // kept, never answered
      return;
    }
    // "(v)" wraps its argument once more, and the argument is already a variant: scheme 1 goes out
    // as a uint32 1 inside two variants, the "wrapped twice" row of the table above.
    GVariant* inner = g_variant_new_variant(g_variant_new_uint32(self->scheme_.load()));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", inner));
  }

  void serve() {
    // Pushed before the connection is made and the object registered, because GDBus delivers
    // method calls to the context that is the thread's default at registration.
    g_main_context_push_thread_default(context_);
    // The address is that of the private bus, which g_test_dbus_up put into the environment. A
    // connection of its own, not the process's shared one, makes the fake a separate peer of the
    // client code under test.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    connection_ = glib::GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    if (connection_) {
      // The object is registered before the name is requested, so whoever finds the name owned
      // also finds an object behind it.
      g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/portal/desktop", node->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      glib::GVariantPtr reply(g_dbus_connection_call_sync(
          connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, nullptr));
      // Stays 0 when the call fails, so a failed request and a name owned by someone else both
      // leave owns_name_ false.
      uint32_t result = 0;
      if (reply) g_variant_get(reply.get(), "(u)", &result);
      owns_name_ = result == 1;  // primary owner
    }
    g_dbus_node_info_unref(node);
    {
      // Reached without a connection too; otherwise the constructor would wait forever.
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    // Reads are dispatched from here on. One that arrives between the name request and this call
    // waits in the context.
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  }

  // Declared before loop_, whose initialiser uses it.
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  glib::GObjectPtr<GDBusConnection> connection_;
  // Dark unless a test says otherwise; NewWindowsFollowTheDesktopScheme relies on this start
  // value.
  std::atomic<uint32_t> scheme_{1};
  std::atomic<bool> owns_name_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> unanswered_{0};
  std::vector<gpointer> held_;  // the portal's thread only
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
};

// Runs `body` in a child with a private session bus of its own.
ScenarioResult with_private_bus(const std::function<void()>& body) {
  // Running in a child keeps the bus and the changed environment away from the other tests.
  return run_scenario(
      [&] {
        // GTestDBus unsets DISPLAY (against bus autolaunching); windows still need it.
        const char* display = std::getenv("DISPLAY");
        // Copied, because the pointer from getenv may not survive the change to the environment.
        std::string saved = display ? display : "";
        GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus);
        if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
        body();
        // Stopped, neither taken down nor released (which takes it down): the
        // runtime keeps its bus connection to the end, and taking the bus down
        // waits for the last connection to go. The child exits right after.
        g_test_dbus_stop(bus);
      },
      60s);
}

// Returns string literals, so the result can be kept or printed without copying. No theme at all
// reads "unknown", which is distinct from light.
const char* name(std::optional<Theme> theme) {
  return !theme ? "unknown" : *theme == Theme::Dark ? "dark" : "light";
}

TEST(ThemePortal, ReadsTheColourSchemeFromThePortal) {
  auto result = with_private_bus([] {
    // Asked while nobody owns the portal's name on the bus, which has to give no theme instead of
    // a default.
    say("no portal: %s", name(read_desktop_theme()));
    FakePortal portal;
    say("portal owns its name: %s", portal.owns_name() ? "yes" : "no");
    say("scheme 1: %s", name(read_desktop_theme()));
    // No signal goes with the change, so the next line can say "light" only if
    // read_desktop_theme() asks the portal again.
    portal.set_scheme(0);
    say("scheme 0: %s", name(read_desktop_theme()));
    portal.set_scheme(2);
    say("scheme 2: %s", name(read_desktop_theme()));
  });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"no portal: unknown", "portal owns its name: yes",
                                                         "scheme 1: dark", "scheme 0: light", "scheme 2: light"}))
      << result.err;
}

TEST(ThemePortal, WatcherReadsTheSchemeOnceAndHearsItsChanges) {
  auto result = with_private_bus([] {
    FakePortal portal;
    // Set before the watcher exists, so that its first read gives light and the later signal with
    // 1 is a real change.
    portal.set_scheme(0);
    std::mutex mutex;
    std::vector<std::string> heard;
    // Takes the lock because the callback may add to `heard` from another thread while the test
    // polls.
    auto heard_count = [&] {
      std::lock_guard lock(mutex);
      return heard.size();
    };
    {
      // The callback refers to `mutex` and `heard`, so both are declared outside this scope and
      // outlive the watcher.
      ThemeWatcher watcher([&](Theme theme) {
        std::lock_guard lock(mutex);
        heard.push_back(name(theme));
      });
      say("subscribed: %s", watcher.subscribed() ? "yes" : "no");
      // Its own first read, before any change is announced.
      wait_until([&] { return heard_count() >= 1; });
      say("first answer kept: %s", name(watcher.desktop_theme()));
      // The value 1 would mean dark under the right key, so only the key tells this signal apart
      // from the next one.
      portal.emit("org.freedesktop.appearance", "accent-color", 1);  // another key: ignored
      portal.emit("org.freedesktop.appearance", "color-scheme", 1);
      // Waiting here before the next emit keeps the two changes apart: desktop_theme() is read
      // while dark is still the latest.
      wait_until([&] { return heard_count() >= 2; });
      say("change kept: %s", name(watcher.desktop_theme()));
      portal.emit("org.freedesktop.appearance", "color-scheme", 0);
      wait_until([&] { return heard_count() >= 3; });
    }  // the destructor stops the watcher's thread
    std::lock_guard lock(mutex);
    for (const auto& theme : heard) say("heard %s", theme.c_str());
  });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{"subscribed: yes", "first answer kept: light", "change kept: dark",
                                      "heard light", "heard dark", "heard light"}))
      << result.err;
}

TEST(ThemePortal, NoSessionBusMeansNoThemeAndNoWait) {
  auto result = run_scenario(
      [] {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        // The two seconds cover the read as well as the watcher's construction and destruction.
        // Both variables are cleared because GDBus can also find a session bus through the runtime
        // directory.
        auto start = std::chrono::steady_clock::now();
        say("read: %s", name(read_desktop_theme()));
        {
          ThemeWatcher watcher;
          say("subscribed: %s", watcher.subscribed() ? "yes" : "no");
        }
        say("quick: %s", std::chrono::steady_clock::now() - start < 2s ? "yes" : "no");
      },
      30s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"read: unknown", "subscribed: no", "quick: yes"}));
}

TEST(ThemePortal, NewWindowsFollowTheDesktopScheme) {
  auto result = with_private_bus([] {
    FakePortal portal;
    run_loop_script({.driver = [](RuntimeHandle& handle) {
      // Asks for GTK's setting through the loop. A failed query counts as not dark, so the wait
      // below goes on.
      auto prefers_dark = [&] {
        return handle.query<bool>([](ReplySender<bool> reply) { reply.send(app_prefers_dark_theme()); })
            .value_or(false);
      };
      auto window = handle.window(*handle.create_window(PendingWindow{"follows", {.title = "follows"}, {}}));
      // The portal's answer may come after the window was made; it then takes it.
      wait_until([&] { return window.theme() == Theme::Dark && prefers_dark(); });
      // Read again after the wait, so that a wait that ran out prints the actual state and fails
      // the comparison.
      auto theme = window.theme();
      say("window theme: %s, GTK prefers dark: %s", theme ? name(*theme) : "error", prefers_dark() ? "yes" : "no");
      (void)handle.request_exit(0);
    }});
  });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{"window theme: dark, GTK prefers dark: yes", "loop returned 0"}))
      << result.err;
}

TEST(ThemePortal, AHungPortalDelaysNoWindow) {
  auto result = with_private_bus([] {
    FakePortal portal;
    // Called before the loop starts, so the runtime's first read is already held.
    portal.stop_answering();
    run_loop_script({.driver = [&](RuntimeHandle& handle) {
      // The runtime's read is on its way and held by the portal.
      wait_until([&] { return portal.unanswered_reads() == 1; });
      auto window = handle.window(*handle.create_window(PendingWindow{"prompt", {.title = "prompt"}, {}}));
      auto theme = window.theme();
      // Still held: the window was made, and its theme read, while the portal kept the call.
      say("window made while the read was held: %s", portal.unanswered_reads() == 1 ? "yes" : "no");
      // Light is the expected fallback here; the portal's own value is still 1, dark, so it cannot
      // have come from an answer.
      say("theme without an answer: %s", theme ? name(*theme) : "error");
      (void)handle.request_exit(0);
    }});
  });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"window made while the read was held: yes",
                                                         "theme without an answer: light", "loop returned 0"}))
      << result.err;
}

}  // namespace
}  // namespace veloro::test
