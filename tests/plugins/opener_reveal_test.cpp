// Revealing files for real over D-Bus. The file manager and the desktop
// portal are peers outside this system, so small services of the test's own
// (GDBus, on a thread) stand in for them on a private session bus (GLib's
// GTestDBus runs a dbus-daemon of its own) and record what they receive.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "plugins/opener/reveal.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "support/say.hpp"
#include "support/scenario.hpp"

namespace veloro::plugins::opener {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::say;

// Flattens a result to one line, so the child process can report it on standard output, where the
// parent test compares it.
std::string outcome(const Result<void>& result) { return result ? "ok" : "error: " + result.error().message(); }

// GDBus checks incoming calls against this description before on_method sees them. The two `in`
// types must therefore agree with the "(as&s)" that on_method unpacks. There is no `out` argument,
// which is why the reply is empty.
constexpr const char* kFileManagerXml = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>)";

// An `h` argument is an index into the descriptor list sent along with the message, not a
// descriptor number. The `o` result obliges on_method to answer with an object path.
constexpr const char* kOpenUriXml = R"(
<node>
  <interface name="org.freedesktop.portal.OpenURI">
    <method name="OpenDirectory">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="h" name="fd" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>)";

// One well-known name with one object, served from a thread of its own.
// Every call is printed as a line on standard output; `fail` makes it answer
// every call with an error.
class FakeService {
 public:
  // Returns once serve() has finished its setup, so a test can call the service right away. The
  // thread starts in the body rather than in the initialiser list because serve() uses mutex_,
  // ready_cv_ and ready_, which are declared after thread_.
  FakeService(const char* bus_name, const char* object_path, const char* xml, bool fail = false)
      : bus_name_(bus_name), object_path_(object_path), xml_(xml), fail_(fail) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait(lock, [&] { return ready_; });
  }
  ~FakeService() {
    // Quitting goes through the context as a queued callback. serve() signals readiness before it
    // runs the loop, and a direct quit landing in between would be lost when the loop starts; a
    // queued one waits for it.
    g_main_context_invoke(
        context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    // serve() uses the loop and the context until it returns, so both are released after the join.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

 private:
  // Runs on the service's own thread. Each branch must answer the invocation exactly once, or the
  // caller waits until its call times out. Lines are printed before the reply is sent, so they
  // come ahead of the outcome the caller prints after it; the expected lists depend on that order.
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeService*>(data);
    if (self->fail_) {
      say(std::string(method) + " refused");
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no file manager here");
      return;
    }
    if (std::string(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const char* startup_id = nullptr;
      // `as` hands out an iterator that has to be freed below, while `&s` borrows strings that
      // stay owned by `parameters`.
      g_variant_get(parameters, "(as&s)", &uris, &startup_id);
      std::string line = "ShowItems";
      const char* uri = nullptr;
      while (g_variant_iter_loop(uris, "&s", &uri)) line += std::string(" [") + uri + "]";
      g_variant_iter_free(uris);
      say(line + " startup_id=[" + startup_id + "]");
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    // OpenDirectory: say which file the descriptor is open on.
    const char* parent = nullptr;
    // An index into the descriptor list, despite its integer look; -1 is just a start value.
    int32_t handle = -1;
    GVariant* options = nullptr;
    // `@a{sv}` takes a new reference to the dictionary, hence the unref once its entries have been
    // counted.
    g_variant_get(parameters, "(&sh@a{sv})", &parent, &handle, &options);
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
    std::string target = "<no descriptor>";
    if (fds) {
      // The list returns a duplicate of the descriptor, which belongs to this function and is
      // closed after use.
      int fd = g_unix_fd_list_get(fds, handle, nullptr);
      if (fd >= 0) {
        std::error_code error;
        // The /proc link names the file behind the descriptor. With the error_code overload a
        // failure gives an empty path instead of an exception thrown through GLib's C frames.
        target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
        ::close(fd);
      }
    }
    say("OpenDirectory parent=[" + std::string(parent) + "] fd=[" + target + "] options=" +
        std::to_string(g_variant_n_children(options)));
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(o)", "/org/freedesktop/portal/desktop/request/1_1/t"));
  }

  // The order matters: the context becomes the thread's default before the object is registered,
  // so calls are dispatched here, and the object is registered before the name is requested, so
  // whoever finds the name also finds the object.
  void serve() {
    g_main_context_push_thread_default(context_);
    // A private connection rather than GLib's shared one. The message bus flag makes it introduce
    // itself to the daemon, which is required before a name can be requested.
    connection_ = glib::adopt_gobject(g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    if (connection_) {
      g_dbus_connection_register_object(connection_.get(), object_path_, node->interfaces[0], &vtable, this, nullptr,
                                        nullptr);
      glib::GVariantPtr reply(g_dbus_connection_call_sync(
          connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", bus_name_, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
      // RequestName answers 1 when the caller becomes the primary owner. A failed call leaves 0,
      // so both a failure and a name held by someone else print a line, which then breaks the
      // test's exact comparison.
      uint32_t result = 0;
      if (reply) g_variant_get(reply.get(), "(u)", &result);
      if (result != 1) say(std::string("could not own ") + bus_name_);
    } else {
      say("no bus connection for the fake service");
    }
    // The registration holds its own reference to the interface description, so the node can go.
    g_dbus_node_info_unref(node);
    {
      // Set after a failed setup too, otherwise the constructor would wait forever.
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  }

  // These three pointers are borrowed and must outlive the service; the factories below pass
  // string literals and a constant.
  const char* bus_name_;
  const char* object_path_;
  const char* xml_;
  bool fail_;
  // Declared before loop_, whose initialiser uses it.
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  glib::GObjectPtr<GDBusConnection> connection_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
};

// The braced return builds the service directly in the caller's variable. It could not be moved:
// it holds a mutex, and its thread has captured `this`.
FakeService file_manager(bool fail = false) {
  return {"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml, fail};
}
FakeService portal() {
  return {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kOpenUriXml};
}

// Runs `body` in a child with a private session bus; its lines come back.
std::vector<std::string> with_private_bus(const std::function<void()>& body) {
  auto result = test::run_scenario(
      [&] {
        GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        // Starting the bus also sets DBUS_SESSION_BUS_ADDRESS in this process, which is where
        // FakeService reads it. Services created in `body` are destroyed when it returns, before
        // the bus is stopped.
        g_test_dbus_up(bus);
        body();
        g_test_dbus_down(bus);
        g_object_unref(bus);
      },
      60s);
  // A crash or a non-zero exit in the child fails the test here, even when the lines printed
  // before it look right.
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return test::lines(result.out);
}

class OpenerReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/opener-reveal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // /proc reports descriptor targets with links resolved, so the expected paths have to be
    // resolved as well.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "folder");
    // The space makes URL encoding visible in the expected lines.
    std::ofstream(root_ / "folder/report one.pdf") << "x";
    std::ofstream(root_ / "other.txt") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string at(const std::string& relative) const { return (root_ / relative).string(); }
  std::string url(const std::string& relative) const {
    glib::GCharPtr text(g_filename_to_uri(at(relative).c_str(), nullptr, nullptr));
    return text.get();
  }

  fs::path root_;
};

// The portal runs too, so a needless call to it would show up as an extra line.
TEST_F(OpenerReveal, TheFileManagerIsShownTheItems) {
  auto lines = with_private_bus([&] {
    auto manager = file_manager();
    auto shown = portal();
    say(outcome(reveal_items({at("folder/report one.pdf"), at("other.txt")})));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"ShowItems [" + url("folder/report one.pdf") + "] [" + url("other.txt") +
                                                 "] startup_id=[]",
                                             "ok"}));
  // Guards the helper itself: the comparison above would prove little if url() left the space
  // unencoded.
  EXPECT_NE(url("folder/report one.pdf").find("report%20one.pdf"), std::string::npos);
}

// Two items go in, but one OpenDirectory line is expected, with the descriptor open on the first
// file itself and not on its folder.
TEST_F(OpenerReveal, WhenTheFileManagerFailsThePortalOpensTheFirstItem) {
  auto lines = with_private_bus([&] {
    auto manager = file_manager(/*fail=*/true);
    auto shown = portal();
    say(outcome(reveal_items({at("folder/report one.pdf"), at("other.txt")})));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"ShowItems refused",
                                             "OpenDirectory parent=[] fd=[" + at("folder/report one.pdf") +
                                                 "] options=0",
                                             "ok"}));
}

// Both names are unowned on the fresh bus. With an item, the error names the portal, so the
// fallback's failure replaces the file manager's; without one, the file manager's error stands.
TEST_F(OpenerReveal, WithNoServiceThePortalErrorIsReturned) {
  auto lines = with_private_bus([&] {
    say(outcome(reveal_items({at("other.txt")})));
    // With no item there is nothing for the portal: the file manager's error.
    say(outcome(reveal_items({})));
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("error: org.freedesktop.DBus.Error.ServiceUnknown: ")) << lines[0];
  EXPECT_NE(lines[0].find("org.freedesktop.portal.Desktop"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("error: org.freedesktop.DBus.Error.ServiceUnknown: ")) << lines[1];
  EXPECT_NE(lines[1].find("org.freedesktop.FileManager1"), std::string::npos) << lines[1];
}

// The file manager is asked first even though the file is missing. No OpenDirectory line follows,
// because the failure comes before the portal is called.
TEST_F(OpenerReveal, APortalFallbackOnAMissingFileFailsWithTheSystemMessage) {
  auto lines = with_private_bus([&] {
    auto manager = file_manager(/*fail=*/true);
    auto shown = portal();
    say(outcome(reveal_items({at("gone.txt")})));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"ShowItems refused", "error: No such file or directory"}));
}

// One relative path spoils the whole call, even after a valid one: the running file manager would
// print a ShowItems line, and none is expected. An empty path counts as relative.
TEST_F(OpenerReveal, RelativePathsCannotBeRevealed) {
  auto lines = with_private_bus([&] {
    auto manager = file_manager();
    say(outcome(reveal_items({at("other.txt"), "folder/report one.pdf"})));
    say(outcome(reveal_items({""})));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"error: Failed to convert path to file:// url",
                                             "error: Failed to convert path to file:// url"}));
}

// No bus is started here; the address points at a socket that does not exist inside the test's
// directory, so connecting is what fails.
TEST_F(OpenerReveal, AnUnreachableBusIsReported) {
  auto result = test::run_scenario(
      [&] {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + at("no-bus")).c_str(), 1);
        say(outcome(reveal_items({at("other.txt")})));
      },
      30s);
  auto lines = test::lines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("error: ")) << lines[0];
  EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace veloro::plugins::opener
