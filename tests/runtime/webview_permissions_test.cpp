// Permission requests of pages decided by the policy: granted notifications
// reach the desktop's notification service (a service of the test's own, on
// a private session bus) and a click on one brings the window to the front;
// denied and unnamed origins get nothing, without a dialog; an "ask" is
// answered in a real GTK dialog and remembered in the data directory across
// a restart, until cleared. Real webviews and pages from loopback servers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "main_thread.hpp"
#include "notification_service.hpp"
#include "runtime/webview/permission_memory.hpp"
#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Runs the body as a scenario with a 90 second limit and gives back what it printed, one entry per
// line. The tests judge a run by these lines, which the body writes with say. The checks here are
// EXPECT and not ASSERT, so after a timeout or a bad exit the lines are still returned and the
// caller's own checks report too.
std::vector<std::string> run(const std::function<void()>& body) {
  auto result = run_scenario(body, 90s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// Compares whole lines, not substrings: "granted" is found only where the run said exactly that,
// and a line such as `permission "granted"` does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The title doubles as the loaded signal: drivers poll document.title until it reads "page" before
// they touch the page.
const std::map<std::string, Page> kPages{{"/", Page{.body = "<title>page</title>"}}};

// Builds the key under which a policy names a server: scheme, host and port, with no slash at the
// end. Servers here share one host, so the port alone makes them different origins.
std::string origin(const LoopbackServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

// The permission dialog on screen, if any (main thread).
GtkWidget* permission_dialog() {
  // GTK hands over the list but not the widgets in it. The list is freed below, while the returned
  // pointer is borrowed and should be used within the same main thread call.
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    // A dialog that still exists but is hidden does not count as shown.
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Finds a toplevel by its exact title, or gives null when there is none. Must run on the main
// thread. Visibility is not looked at, so a window that was just hidden is still found.
GtkWindow* window_titled(const std::string& title) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    // A window without a title yields null here, which must not reach the string comparison.
    const char* text = gtk_window_get_title(GTK_WINDOW(item->data));
    if (text && title == text) found = GTK_WINDOW(item->data);
  }
  g_list_free(toplevels);
  return found;
}

// Lets a driver ask about the dialog from its own thread. The flag is captured by reference and
// read right after the call, so this relies on on_main_thread returning only once the lambda has
// run.
bool dialog_shown(const RuntimeHandle&) {
  bool shown = false;
  on_main_thread([&] { shown = permission_dialog() != nullptr; });
  return shown;
}

// Starts `script` in the page; its promise's answer lands in window.__answer.
void start(const WebviewDispatcher& webview, const std::string& script) {
  (void)eval(webview, "window.__answer = undefined; Promise.resolve(" + script +
                          ").then(a => { window.__answer = String(a) }, e => { window.__answer = 'error ' + e }); 0");
}

// A file that is missing or cannot be opened reads as an empty string, so callers can poll for a
// file that has not been written yet.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WebviewPermissions, AGrantedNotificationReachesTheDesktopAndItsClickBringsTheWindowBack) {
  auto out = run([] {
    // Declared before the service and outside run_loop_script, so the bus outlives the service
    // connected to it and both callbacks share the same objects.
    PrivateBus bus;
    std::unique_ptr<NotificationService> service;
    std::unique_ptr<LoopbackServer> server;
    run_loop_script({.on_ready =
                         [&](RuntimeHandle& handle) {
                           // The service is put on the bus before the webview exists, so it is
                           // there by the time the page sends anything.
                           service = std::make_unique<NotificationService>(bus.address());
                           server = std::make_unique<LoopbackServer>(kPages);
                           WebviewAttributes attributes;
                           attributes.url = server->url("/");
                           PermissionPolicy policy;
                           // The policy names this one origin and this one kind of permission,
                           // nothing else.
                           policy.origins[origin(*server)] = {{PermissionKind::Notifications, PermissionRule::Grant}};
                           attributes.permissions = policy;
                           create_webview_window(handle, "main", std::move(attributes));
                         },
                     .driver =
                         [&](RuntimeHandle& handle) {
                           auto webview = handle.webview(0, 0);
                           // Results of eval come back as JSON text, so a string is compared with
                           // its quotes: "\"page\"" stands for the title page.
                           eval_until(webview, "document.title", "\"page\"");
                           say("permission %s", eval(webview, "Notification.permission").value_or("?").c_str());
                           // An exception from the constructor is turned into the printed text, so
                           // a failing run shows the reason in its output.
                           say("created %s", eval(webview, "try { new Notification('Nouveau message', {body: 'Salut Léa'}); 'yes' } catch (e) { String(e) }").value_or("?").c_str());
                           // Without a notification there is nothing to click, and front() on the
                           // empty list below would be undefined. Leaving early still asks for the
                           // exit, so the loop ends instead of running into the time limit.
                           if (!wait_until([&] { return !service->shown().empty(); }, 10s)) {
                             (void)handle.request_exit(0);
                             return;
                           }
                           say("received");
                           // Hidden, then the user clicks the notification: the window comes back.
                           bool visible = true;
                           // Hiding the window first is what gives the later check its meaning: a
                           // window that was visible all along would pass without the click doing
                           // anything.
                           on_main_thread([&] { gtk_widget_hide(GTK_WIDGET(window_titled("main"))); });
                           // The click names the notification by the id the service recorded for
                           // it.
                           on_main_thread([&] { service->click(service->shown().front().id); });
                           // The click takes effect some time after it is sent, so visibility is
                           // polled, with each look taken on the main thread.
                           if (wait_until([&] {
                                 on_main_thread([&] { visible = gtk_widget_get_visible(GTK_WIDGET(window_titled("main"))); });
                                 return visible;
                               }, 10s)) {
                             say("window presented");
                           }
                           // Both are torn down on the main thread while its loop still runs,
                           // hence before the exit is requested and not when the body unwinds.
                           on_main_thread([&] { service.reset(); server.reset(); });
                           (void)handle.request_exit(0);
                         }});
  });
  EXPECT_TRUE(contains(out, "permission \"granted\"")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "received")) << testing::PrintToString(out);
  bool titled = false;
  for (const auto& line : out) {
    // Nothing in the body says a "notify" line, and it may hold more than these two fields, so its
    // start and a substring are checked. The accented letter also shows that non-ASCII text
    // arrives unchanged.
    if (line.starts_with("notify ") && line.find("summary=Nouveau message body=Salut Léa") != std::string::npos) titled = true;
  }
  EXPECT_TRUE(titled) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "window presented")) << testing::PrintToString(out);
}

// Shows `url` and waits until its document is the one in the webview (the
// address switches as soon as a navigation starts; the page answers later).
bool show(const WebviewDispatcher& webview, const std::string& url) {
  (void)webview.navigate(url);
  return eval_until(webview, "location.href + ' ' + document.readyState", "\"" + url + " complete\"");
}

// Asks for notifications and says what the page reads before and after, and
// whether a dialog was shown meanwhile.
void ask_and_say(const RuntimeHandle& handle, const WebviewDispatcher& webview, const std::string& who) {
  // Read before asking, because the request itself can change what the page sees.
  std::string before = eval(webview, "Notification.permission").value_or("?");
  start(webview, "Notification.requestPermission()");
  // start resets the answer to undefined and stores a string whether the promise resolves or
  // rejects, so the type turning to "string" means the request is settled either way.
  eval_until(webview, "typeof window.__answer", "\"string\"");
  // The evaluated values keep their JSON quotes, giving a line such as: denied reads "default",
  // asks "denied", then reads "denied", dialog none. The notification tried afterwards carries the
  // origin's name, so a leaked one can be told apart in the service's list.
  say("%s reads %s, asks %s, then reads %s, dialog %s", who.c_str(), before.c_str(),
      eval(webview, "window.__answer").value_or("?").c_str(), eval(webview, "Notification.permission").value_or("?").c_str(),
      dialog_shown(handle) ? "shown" : "none");
  (void)eval(webview, "new Notification('from " + who + "'); 0");
}

// WebKit hides a refusal from a page that has not asked yet (against
// fingerprinting): such a page reads "default", and "denied" once it asks.
TEST(WebviewPermissions, DeniedAndUnnamedOriginsGetNothingAndNoDialog) {
  auto out = run([] {
    PrivateBus bus;
    std::unique_ptr<NotificationService> service;
    // Three servers on three ports are three origins, all visited in turn by the one webview.
    std::unique_ptr<LoopbackServer> denied, unnamed, granted;
    run_loop_script({.on_ready =
                         [&](RuntimeHandle& handle) {
                           service = std::make_unique<NotificationService>(bus.address());
                           denied = std::make_unique<LoopbackServer>(kPages);
                           unnamed = std::make_unique<LoopbackServer>(kPages);
                           granted = std::make_unique<LoopbackServer>(kPages);
                           WebviewAttributes attributes;
                           // Starts on a blank page, so that each origin is first loaded by show
                           // in the driver, in a chosen order.
                           attributes.url = "about:blank";
                           PermissionPolicy policy;
                           policy.origins[origin(*denied)] = {{PermissionKind::Notifications, PermissionRule::Deny},
                                                              {PermissionKind::UserMedia, PermissionRule::Deny}};
                           // There is deliberately no entry for the unnamed server: what happens
                           // to an origin the policy does not mention is the case under test.
                           policy.origins[origin(*granted)] = {{PermissionKind::Notifications, PermissionRule::Grant}};
                           attributes.permissions = policy;
                           create_webview_window(handle, "main", std::move(attributes));
                         },
                     .driver =
                         [&](RuntimeHandle& handle) {
                           auto webview = handle.webview(0, 0);
                           // If a page fails to load, its line is never said and the matching
                           // check after the run fails.
                           if (show(webview, denied->url("/"))) ask_and_say(handle, webview, "denied");
                           if (show(webview, unnamed->url("/"))) ask_and_say(handle, webview, "unnamed");
                           // The fence: a notification that is sent arrives after those that were not.
                           if (show(webview, granted->url("/"))) {
                             (void)eval(webview, "new Notification('from granted'); 0");
                             wait_until([&] { return !service->shown().empty(); }, 10s);
                           }
                           // Prints everything that arrived, wanted or not, since the checks for
                           // absent notifications rest on this list being complete.
                           for (const auto& shown : service->shown()) say("shown %s", shown.summary.c_str());
                           on_main_thread([&] { service.reset(); denied.reset(); unnamed.reset(); granted.reset(); });
                           (void)handle.request_exit(0);
                         }});
  });
  for (const std::string who : {"denied", "unnamed"}) {
    EXPECT_TRUE(contains(out, who + " reads \"default\", asks \"denied\", then reads \"denied\", dialog none"))
        << who << " " << testing::PrintToString(out);
  }
  // This keeps the two checks below honest: with a service that received nothing at all, they
  // would pass for the wrong reason.
  EXPECT_TRUE(contains(out, "shown from granted")) << testing::PrintToString(out);
  EXPECT_FALSE(contains(out, "shown from denied"));
  EXPECT_FALSE(contains(out, "shown from unnamed"));
}

// A frame of another origin asks from inside a page whose origin the policy
// grants or asks for: the frame is refused without a dialog, its
// notification never shows, and the page's own still does.
TEST(WebviewPermissions, AFrameOfAnotherOriginIsRefusedWithoutADialog) {
  // Each rule gets a scenario of its own, with fresh servers, bus and window, so no answer carries
  // over from one round to the next.
  for (PermissionRule top_rule : {PermissionRule::Grant, PermissionRule::Ask}) {
    auto out = run([top_rule] {
      PrivateBus bus;
      std::unique_ptr<NotificationService> service;
      std::unique_ptr<LoopbackServer> top, framed;
      run_loop_script({.on_ready =
                           [&](RuntimeHandle& handle) {
                             service = std::make_unique<NotificationService>(bus.address());
                             // Built before the top server, because the top page's markup contains
                             // this server's address. The frame posts its answer to the parent
                             // only after trying its notification, so once the answer is seen the
                             // attempt has been made.
                             framed = std::make_unique<LoopbackServer>(std::map<std::string, Page>{
                                 {"/frame", Page{.body = "<script>Notification.requestPermission().then("
                                                         "a => { try { new Notification('from frame') } catch (e) {}"
                                                         " parent.postMessage(a, '*') })"
                                                         "</script>"}}});
                             // The listener stands before the iframe in the markup, so it is in
                             // place before the frame can post its answer.
                             top = std::make_unique<LoopbackServer>(std::map<std::string, Page>{
                                 {"/", Page{.body = "<title>page</title><script>addEventListener('message', "
                                                    "e => { window.__frame = e.data })</script><iframe src='" +
                                                    framed->url("/frame") + "'></iframe>"}}});
                             WebviewAttributes attributes;
                             attributes.url = top->url("/");
                             PermissionPolicy policy;
                             // Only the top page's origin is named. The frame comes from another
                             // port, so it is another origin without a rule of its own.
                             policy.origins[origin(*top)] = {{PermissionKind::Notifications, top_rule}};
                             attributes.permissions = policy;
                             create_webview_window(handle, "main", std::move(attributes));
                           },
                       .driver =
                           [&](RuntimeHandle& handle) {
                             auto webview = handle.webview(0, 0);
                             // window.__frame does not exist until the frame's message arrives, so
                             // its type becoming "string" marks the answer.
                             eval_until(webview, "typeof window.__frame", "\"string\"", 30s);
                             say("frame asks %s, dialog %s", eval(webview, "window.__frame").value_or("?").c_str(),
                                 dialog_shown(handle) ? "shown" : "none");
                             // Under Ask the page itself holds no permission and nobody here would
                             // answer a dialog, so it has no notification to send as a fence. That
                             // round goes straight to the list.
                             if (top_rule == PermissionRule::Grant) {
                               // The fence: the page's own notification arrives after the frame's would have.
                               (void)eval(webview, "new Notification('from page'); 0");
                               wait_until([&] { return !service->shown().empty(); }, 30s);
                             }
                             for (const auto& shown : service->shown()) say("shown %s", shown.summary.c_str());
                             on_main_thread([&] { service.reset(); top.reset(); framed.reset(); });
                             (void)handle.request_exit(0);
                           }});
    });
    bool granted = top_rule == PermissionRule::Grant;
    EXPECT_TRUE(contains(out, "frame asks \"denied\", dialog none"))
        << (granted ? "grant " : "ask ") << testing::PrintToString(out);
    EXPECT_FALSE(contains(out, "shown from frame")) << testing::PrintToString(out);
    // The page's own notification is sent only in the Grant round, so only there can it be
    // expected.
    if (granted) {
      EXPECT_TRUE(contains(out, "shown from page")) << testing::PrintToString(out);
    }
  }
}

// One run of a program whose policy asks before notifications; `answer`
// clicks the dialog's button when one is shown.
std::vector<std::string> run_asking(const std::string& data_directory, int port, bool click_allow, bool clear) {
  // No bus or notification service is set up: these runs look at the answer, the dialog and the
  // stored file, and send no notification.
  return run([&] {
    std::unique_ptr<LoopbackServer> server;
    run_loop_script({.on_ready =
                         [&](RuntimeHandle& handle) {
                           // Takes the given port instead of picking one, so the origin, and with
                           // it the remembered answer, is the same from run to run.
                           server = std::make_unique<LoopbackServer>(kPages, port);
                           WebviewAttributes attributes;
                           attributes.url = server->url("/");
                           attributes.data_directory = data_directory;
                           PermissionPolicy policy;
                           policy.origins[origin(*server)] = {{PermissionKind::Notifications, PermissionRule::Ask}};
                           attributes.permissions = policy;
                           create_webview_window(handle, "main", std::move(attributes));
                         },
                     .driver =
                         [&](RuntimeHandle& handle) {
                           auto webview = handle.webview(0, 0);
                           eval_until(webview, "document.title", "\"page\"");
                           start(webview, "Notification.requestPermission()");
                           // With click_allow false the wait is skipped altogether. Should a
                           // dialog appear then, nobody answers it, the promise stays open and
                           // "granted" is never said.
                           if (click_allow && wait_until([&] { return dialog_shown(handle); }, 10s)) {
                             on_main_thread([] {
                               GtkWidget* dialog = permission_dialog();
                               char* text = nullptr;
                               // g_object_get hands out a copy of the string, which is why it is
                               // freed after printing.
                               g_object_get(dialog, "text", &text, nullptr);
                               say("dialog asks %s", text);
                               g_free(text);
                               // Presses the real button tied to the accept response, so the
                               // answer takes the same path as a user's click.
                               gtk_button_clicked(GTK_BUTTON(
                                   gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
                             });
                           }
                           if (eval_until(webview, "window.__answer", "\"granted\"")) say("granted");
                           // Looked at after the answer: in the first run the clicked dialog must
                           // be gone, in the second none may have come up.
                           say("dialog %s", dialog_shown(handle) ? "shown" : "none");
                           std::string path = data_directory + "/permissions.json";
                           // The file may be written after the page has its answer, so it is
                           // polled; until it exists it reads as empty and does not match.
                           if (wait_until([&] { return file_text(path).find("\"granted\"") != std::string::npos; })) {
                             say("remembered");
                           }
                           if (clear) {
                             on_main_thread([&] { clear_remembered_permissions(data_directory); });
                             // Clearing leaves the file in place holding an empty JSON object and
                             // a newline, so the exact text is compared rather than the file's
                             // absence.
                             if (wait_until([&] { return file_text(path) == "{}\n"; })) say("cleared");
                           }
                           on_main_thread([&] { server.reset(); });
                           (void)handle.request_exit(0);
                         }});
  });
}

TEST(WebviewPermissions, AnAnswerGivenInTheDialogIsRememberedAcrossARestartUntilCleared) {
  TemporaryDirectory directory;
  int port = closed_port();  // the same origin in both runs
  // The directory belongs to the test and outlives both runs, so the file left by the first is all
  // that the second has to go on.
  auto first = run_asking(directory.path, port, true, false);
  // The question names the host without scheme or port, although the policy is keyed by the full
  // origin.
  EXPECT_TRUE(contains(first, "dialog asks 127.0.0.1 wants to show notifications")) << testing::PrintToString(first);
  EXPECT_TRUE(contains(first, "granted")) << testing::PrintToString(first);
  EXPECT_TRUE(contains(first, "remembered"));

  // The next run finds the answer: granted without a dialog (none was clicked).
  auto second = run_asking(directory.path, port, false, true);
  EXPECT_TRUE(contains(second, "granted")) << testing::PrintToString(second);
  EXPECT_TRUE(contains(second, "dialog none"));
  EXPECT_TRUE(contains(second, "cleared")) << testing::PrintToString(second);
}

}  // namespace
}  // namespace veloro::test
