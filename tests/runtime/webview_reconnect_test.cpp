// Reconnecting by itself: while the offline page stands in for an address,
// the address is retried on a backoff and at once when the network monitor
// reports the network back; a retry that fails leaves the offline page as it
// is, a success shows the real page, and nothing is retried once the window
// is gone or after a TLS failure. Real webviews, real loopback servers that
// first refuse connections (nothing listens on the port) and then listen.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "main_thread.hpp"
#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;
using Clock = std::chrono::steady_clock;

// A self-signed certificate for 127.0.0.1 that WebKit does not trust.
#include "self_signed_pem.inc"

// Stands in for the system's network monitor, which cannot be driven here:
// registered above every GIO module, so g_network_monitor_get_default() is
// this one, and the test says when the network "comes back".
struct TestMonitor {
  GObject parent;
};
struct TestMonitorClass {
  GObjectClass parent_class;
};
enum { kPropAvailable = 1, kPropMetered, kPropConnectivity };
gboolean test_monitor_can_reach(GNetworkMonitor*, GSocketConnectable*, GCancellable*, GError**) { return TRUE; }
void test_monitor_iface_init(GNetworkMonitorInterface* iface) { iface->can_reach = test_monitor_can_reach; }
gboolean test_monitor_initable_init(GInitable*, GCancellable*, GError**) { return TRUE; }
void test_monitor_initable_iface_init(GInitableIface* iface) { iface->init = test_monitor_initable_init; }
G_DEFINE_TYPE_WITH_CODE(TestMonitor, test_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, test_monitor_initable_iface_init)
                        G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, test_monitor_iface_init))
void test_monitor_get_property(GObject*, guint id, GValue* value, GParamSpec*) {
  if (id == kPropAvailable) g_value_set_boolean(value, TRUE);
  if (id == kPropMetered) g_value_set_boolean(value, FALSE);
  if (id == kPropConnectivity) g_value_set_enum(value, G_NETWORK_CONNECTIVITY_FULL);
}
void test_monitor_class_init(TestMonitorClass* klass) {
  G_OBJECT_CLASS(klass)->get_property = test_monitor_get_property;
  g_object_class_override_property(G_OBJECT_CLASS(klass), kPropAvailable, "network-available");
  g_object_class_override_property(G_OBJECT_CLASS(klass), kPropMetered, "network-metered");
  g_object_class_override_property(G_OBJECT_CLASS(klass), kPropConnectivity, "connectivity");
}
void test_monitor_init(TestMonitor*) {}

void install_test_monitor() {
  g_io_extension_point_register(G_NETWORK_MONITOR_EXTENSION_POINT_NAME);
  g_io_extension_point_implement(G_NETWORK_MONITOR_EXTENSION_POINT_NAME, test_monitor_get_type(), "veloro-test", 1000);
}

constexpr const char* kOfflineHtml = "<title>hors ligne</title><p>Connexion en cours…</p>";

// What a webview's retries and loads were, as seen from its hooks.
struct Record {
  std::mutex mutex;
  std::vector<Clock::time_point> retries;
  std::atomic<int> offline_pages{0};  // offline pages handed to WebKit
  std::atomic<int> commits{0};
  Clock::time_point first_commit;

  int retry_count() {
    std::lock_guard lock(mutex);
    return static_cast<int>(retries.size());
  }
};

WebviewAttributes retrying(const std::string& url, Record& record, std::vector<std::chrono::milliseconds> delays) {
  WebviewAttributes attributes;
  attributes.url = url;
  attributes.load_failed = [&record](const std::string&, unsigned, int) -> std::optional<std::string> {
    ++record.offline_pages;
    return kOfflineHtml;
  };
  attributes.page_load = [&record](PageLoadEvent event, const std::string&) {
    if (event == PageLoadEvent::Started && record.commits++ == 0) record.first_commit = Clock::now();
  };
  attributes.offline_retry = RetrySchedule{std::move(delays), [&record](const std::string&) {
                                             std::lock_guard lock(record.mutex);
                                             record.retries.push_back(Clock::now());
                                           }};
  return attributes;
}

std::string loopback_url(int port, const std::string& scheme = "http") {
  return scheme + "://127.0.0.1:" + std::to_string(port) + "/app";
}

std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 90s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const std::map<std::string, Page> kRealPage{{"/app", Page{.body = "<title>orbilo</title><p>en ligne</p>"}}};

TEST(WebviewReconnect, TheRealPageReplacesTheOfflinePageByItselfWhenTheServerComesUp) {
  int port = closed_port();
  Record record;
  std::unique_ptr<LoopbackServer> server;
  auto out = run({.on_ready = [&](RuntimeHandle& handle) {
                    create_webview_window(handle, "main", retrying(loopback_url(port), record, {200ms, 400ms}));
                  },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    if (eval_until(webview, "document.title", "\"hors ligne\"")) say("offline page shown");
                    // At least one retry fails while nothing listens ...
                    if (wait_until([&] { return record.retry_count() >= 2; }, 10s)) say("retries failed");
                    say("offline page still shown %s", eval(webview, "document.title").value_or("?").c_str());
                    // ... then the server listens, and nobody presses anything.
                    on_main_thread([&] { server = std::make_unique<LoopbackServer>(kRealPage, port); });
                    if (eval_until(webview, "document.title", "\"orbilo\"", 15s)) say("real page shown");
                    say("offline pages %d commits %d", record.offline_pages.load(), record.commits.load());
                    on_main_thread([&] { server.reset(); });
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "offline page shown")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "retries failed"));
  EXPECT_TRUE(contains(out, "offline page still shown \"hors ligne\""));
  EXPECT_TRUE(contains(out, "real page shown")) << testing::PrintToString(out);
  // No flicker: the offline page was loaded once, and the only other commit is the real page.
  EXPECT_TRUE(contains(out, "offline pages 1 commits 2")) << testing::PrintToString(out);
}

TEST(WebviewReconnect, TheNetworkComingBackRetriesAtOnce) {
  install_test_monitor();
  int port = closed_port();
  Record record;
  std::unique_ptr<LoopbackServer> server;
  auto out = run({.on_ready = [&](RuntimeHandle& handle) {
                    // A backoff far longer than the test: only the monitor can bring the page.
                    create_webview_window(handle, "main", retrying(loopback_url(port), record, {600s}));
                  },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    if (eval_until(webview, "document.title", "\"hors ligne\"")) say("offline page shown");
                    on_main_thread([&] {
                      server = std::make_unique<LoopbackServer>(kRealPage, port);
                      GNetworkMonitor* monitor = g_network_monitor_get_default();
                      say("monitor %s", G_OBJECT_TYPE_NAME(monitor));
                      g_signal_emit_by_name(monitor, "network-changed", TRUE);
                    });
                    if (eval_until(webview, "document.title", "\"orbilo\"", 15s)) say("real page shown");
                    say("retries %d", record.retry_count());
                    on_main_thread([&] { server.reset(); });
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "offline page shown")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "monitor TestMonitor"));
  EXPECT_TRUE(contains(out, "real page shown")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "retries 1"));
}

TEST(WebviewReconnect, RetriesFollowTheBackoffAndStopWhenTheWindowCloses) {
  std::vector<std::chrono::milliseconds> delays{200ms, 400ms, 800ms};
  Record closing, sentinel;
  WindowId closing_window = 0;
  auto out = run({.on_ready = [&](RuntimeHandle& handle) {
                    closing_window =
                        create_webview_window(handle, "closing", retrying(loopback_url(closed_port()), closing, delays))
                            .window;
                    // Retries on the same schedule in another window: the fence that proves a
                    // retry of the closed one would have been seen.
                    create_webview_window(handle, "sentinel", retrying(loopback_url(closed_port()), sentinel, delays));
                  },
                  .driver = [&](RuntimeHandle& handle) {
                    if (wait_until([&] { return closing.retry_count() >= 4; }, 20s)) say("four retries");
                    {
                      std::lock_guard lock(closing.mutex);
                      // Each wait is at least its delay; the last delay repeats.
                      std::vector<Clock::time_point> times{closing.first_commit};
                      times.insert(times.end(), closing.retries.begin(), closing.retries.end());
                      for (std::size_t i = 1; i < times.size() && i <= 4; ++i) {
                        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
                        say("wait %zu at least %lld: %s", i, static_cast<long long>(delays[std::min(i - 1, delays.size() - 1)].count()),
                            waited >= delays[std::min(i - 1, delays.size() - 1)] ? "yes" : "no");
                      }
                    }
                    (void)handle.window(closing_window).close();
                    int closed_at = 0;
                    wait_until([&] { return !handle.window(closing_window).title().has_value(); });
                    closed_at = closing.retry_count();
                    int sentinel_at = sentinel.retry_count();
                    if (wait_until([&] { return sentinel.retry_count() >= sentinel_at + 3; }, 20s)) say("fence passed");
                    say("retries after close %d", closing.retry_count() - closed_at);
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "four retries")) << testing::PrintToString(out);
  for (const auto& line : out) {
    if (line.starts_with("wait ")) {
      EXPECT_TRUE(line.ends_with("yes")) << line;
    }
  }
  EXPECT_TRUE(contains(out, "wait 4 at least 800: yes")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "fence passed"));
  EXPECT_TRUE(contains(out, "retries after close 0"));
}

// An HTTPS server on 127.0.0.1:port whose certificate WebKit refuses.
struct UntrustedServer {
  explicit UntrustedServer(int port) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(kSelfSignedPem, -1, &error);
    if (!certificate) {
      say("certificate failed: %s", error->message);
      std::_Exit(4);
    }
    server = soup_server_new("tls-certificate", certificate, nullptr);
    g_object_unref(certificate);
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
          soup_server_message_set_status(message, 200, nullptr);
          soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, "<title>tls</title>", 18);
        },
        nullptr, nullptr);
    GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", static_cast<guint>(port));
    if (!soup_server_listen(server, address, SOUP_SERVER_LISTEN_HTTPS, &error)) {
      say("listen failed: %s", error->message);
      std::_Exit(4);
    }
    g_object_unref(address);
  }
  ~UntrustedServer() { g_object_unref(server); }
  SoupServer* server = nullptr;
};

TEST(WebviewReconnect, NothingIsRetriedAfterATlsFailure) {
  std::vector<std::chrono::milliseconds> delays{200ms, 400ms};
  int port = closed_port();
  Record record, sentinel;
  std::unique_ptr<UntrustedServer> server;
  auto out = run({.on_ready = [&](RuntimeHandle& handle) {
                    create_webview_window(handle, "main", retrying(loopback_url(port, "https"), record, delays));
                    create_webview_window(handle, "sentinel", retrying(loopback_url(closed_port()), sentinel, delays));
                  },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    if (eval_until(webview, "document.title", "\"hors ligne\"")) say("offline page shown");
                    // The host answers now, with a certificate WebKit refuses.
                    on_main_thread([&] { server = std::make_unique<UntrustedServer>(port); });
                    if (wait_until([&] { return record.commits.load() >= 2; }, 15s)) say("another page committed");
                    int retries = record.retry_count();
                    int sentinel_at = sentinel.retry_count();
                    if (wait_until([&] { return sentinel.retry_count() >= sentinel_at + 3; }, 20s)) say("fence passed");
                    say("retries after the TLS failure %d", record.retry_count() - retries);
                    say("offline pages %d", record.offline_pages.load());
                    say("title %s", eval(webview, "document.title").value_or("?").c_str());
                    on_main_thread([&] { server.reset(); });
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "offline page shown")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "another page committed")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "fence passed"));
  EXPECT_TRUE(contains(out, "retries after the TLS failure 0")) << testing::PrintToString(out);
  // The certificate problem stays visible: WebKit's error page, not the offline page again.
  EXPECT_TRUE(contains(out, "offline pages 1"));
  EXPECT_FALSE(contains(out, "title \"hors ligne\"")) << testing::PrintToString(out);
}

}  // namespace
}  // namespace veloro::test
