// Site data on disk: cookies and localStorage set by a loopback page survive
// a restart of the program with the same data directory, and an incognito
// webview sees none of them. Also the cookie messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Wraps a loop script in a scenario of at most 60 seconds and returns the printed lines. A timeout
// or bad exit is reported without stopping the test, so the expectations on the lines still run.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// Matches complete lines, which matters for empty results: "after delete " with its trailing space
// is found only if no cookie was listed after it.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Max-Age makes both cookies persistent; without it they would be session cookies and not meant to
// outlive the program. HttpOnly keeps the second from scripts, so only the request header can show
// it. /check stores nothing itself, so whatever it reports was kept from an earlier load.
const std::map<std::string, Page> kSite = {
    {"/set",
     {.body = "<title>set</title><script>localStorage.setItem('kept', 'yes')</script>",
      .headers = {{"Set-Cookie", "visible=1; Max-Age=3600; Path=/"},
                  {"Set-Cookie", "hidden=2; Max-Age=3600; Path=/; HttpOnly"}}}},
    {"/check", {.body = "<title>check</title>"}},
};

// Reads the raw bytes, since the stores are not text files. A file that cannot be opened reads as
// empty and does not match.
bool file_contains(const std::filesystem::path& file, std::string_view needle) {
  std::ifstream stream(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  return bytes.find(needle) != std::string::npos;
}

// Whether some file under `directory` holds `needle`, in UTF-8 or in UTF-16 (local storage keeps its text so).
bool directory_holds(const std::string& directory, std::string_view needle) {
  // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text: "kept"
  // becomes the eight bytes k 0 e 0 p 0 t 0. Needles must therefore be ASCII.
  std::string wide;
  for (char c : needle) wide += std::string{c, '\0'};
  // With an error code, a directory that does not exist yet gives an empty iteration instead of an
  // exception, so this can be polled from the start.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (file_contains(entry.path(), needle) || file_contains(entry.path(), wide)) return true;
  }
  return false;
}

// The cookie store holds the HttpOnly cookie and local storage its value.
bool site_data_written(const std::string& directory) {
  // The needles are the cookie's name and the storage key. Both are required because the two
  // stores may reach the disk at different times.
  return directory_holds(directory, "hidden") && directory_holds(directory, "kept");
}

// One start of the program: serves the site on `port`, loads `path` and reports what the page and the server saw.
std::vector<std::string> start(int port, const std::string& directory, const std::string& path, bool incognito) {
  std::unique_ptr<LoopbackServer> server;
  return run({.on_ready =
                  [&](RuntimeHandle& handle) {
                    // Site data belongs to an origin, and local storage counts the port as part of
                    // it, so every start that should see the same data needs the same port.
                    server = std::make_unique<LoopbackServer>(kSite, port);
                    WebviewAttributes attributes;
                    attributes.url = server->url(path);
                    attributes.data_directory = directory;
                    // An incognito start still gets the directory, so an empty result shows that
                    // the flag keeps the stored data out, not that there was none to find.
                    attributes.incognito = incognito;
                    create_webview_window(handle, "main", std::move(attributes));
                  },
              .driver = [&](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                if (!eval_until(webview, "document.readyState", "\"complete\"")) say("never loaded");
                say("document.cookie %s", eval(webview, "document.cookie").value_or("?").c_str());
                say("localStorage %s", eval(webview, "localStorage.getItem('kept')").value_or("?").c_str());
                // The header received by the server is the only one of these reports that can
                // include the HttpOnly cookie.
                auto header = handle.query<std::string>(
                    [&](ReplySender<std::string> reply) { reply.send(server->cookie_header(path)); });
                say("server saw [%s]", header.value_or("?").c_str());
                // WebKit writes site data from its network process, on its own
                // schedule: the program ends only once both stores hold the values.
                if (!incognito && path == "/set" && !wait_until([&] { return site_data_written(directory); }, 20s)) {
                  // Running out of time is only said here; the test checks that the line is
                  // absent, so a slow write is told apart from data lost in the restart.
                  say("site data never written");
                }
                (void)handle.request_exit(0);
              }});
}

// Three starts on one directory and port: the first stores the data, the second must find it
// through a page that sets nothing, and the third must not see it because it is incognito.
TEST(WebviewPersistence, CookiesAndLocalStorageSurviveARestartButNotIntoIncognito) {
  TemporaryDirectory directory;
  int port = closed_port();
  auto first = start(port, directory.path, "/set", false);
  EXPECT_TRUE(contains(first, "localStorage \"yes\"")) << testing::PrintToString(first);
  EXPECT_FALSE(contains(first, "site data never written")) << testing::PrintToString(first);
  EXPECT_TRUE(std::filesystem::exists(directory.path + "/cookies"));

  auto second = start(port, directory.path, "/check", false);
  // The server gets both cookies back, while the script in the same page sees only the one without
  // HttpOnly.
  EXPECT_TRUE(contains(second, "server saw [visible=1; hidden=2]")) << testing::PrintToString(second);
  EXPECT_TRUE(contains(second, "document.cookie \"visible=1\""));
  EXPECT_TRUE(contains(second, "localStorage \"yes\""));

  auto incognito = start(port, directory.path, "/check", true);
  EXPECT_TRUE(contains(incognito, "server saw []")) << testing::PrintToString(incognito);
  EXPECT_TRUE(contains(incognito, "document.cookie \"\""));
  // A missing key evaluates to JSON null, without quotes, unlike the string "yes" in the earlier
  // runs.
  EXPECT_TRUE(contains(incognito, "localStorage null"));
}

std::string describe(const std::vector<Cookie>& cookies) {
  std::string text;
  for (const auto& cookie : cookies) {
    text += cookie.name + "=" + cookie.value + " " + cookie.domain + cookie.path + (cookie.http_only ? " httponly" : "") +
            (cookie.secure ? " secure" : "") + (cookie.expires ? " expires " + std::to_string(*cookie.expires) : "") + ";";
  }
  return text;
}

// Takes one cookie through its life by messages alone: set, read by URL and as a whole list, sent
// by the page to the server, and deleted.
TEST(WebviewPersistence, CookieMessagesSetReadAndDelete) {
  TemporaryDirectory directory;
  std::unique_ptr<LoopbackServer> server;
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        server = std::make_unique<LoopbackServer>(kSite);
                        WebviewAttributes attributes;
                        attributes.url = server->url("/check");
                        attributes.data_directory = directory.path;
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.readyState", "\"complete\"");
                    std::string url = server->url("/check");
                    Cookie cookie{.name = "made", .value = "here", .domain = "127.0.0.1", .path = "/",
                                  .expires = 4102444800, .http_only = true, .same_site = SameSite::Lax};
                    say("set %s", webview.set_cookie(cookie) ? "ok" : "failed");
                    // A failed read prints like an empty list. The expectations name the cookie,
                    // so they fail in either case.
                    say("for url %s", describe(webview.cookies_for_url(url).value_or(std::vector<Cookie>{})).c_str());
                    say("all %s", describe(webview.cookies().value_or(std::vector<Cookie>{})).c_str());
                    // The first load happened before the cookie was set, so only a new request can
                    // carry it to the server.
                    eval(webview, "location.reload(); 0");
                    wait_until([&] {
                      return handle.query<std::string>([&](ReplySender<std::string> reply) {
                        reply.send(server->cookie_header("/check"));
                      }).value_or("") == "made=here";
                    });
                    // Asked again after the wait, so that on a timeout the output shows the header
                    // that did arrive.
                    say("server saw [%s]", handle.query<std::string>([&](ReplySender<std::string> reply) {
                                             reply.send(server->cookie_header("/check"));
                                           }).value_or("?").c_str());
                    say("delete %s", webview.delete_cookie(cookie) ? "ok" : "failed");
                    say("after delete %s", describe(webview.cookies().value_or(std::vector<Cookie>{})).c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "set ok"));
  EXPECT_TRUE(contains(out, "for url made=here 127.0.0.1/ httponly expires 4102444800;")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "all made=here 127.0.0.1/ httponly expires 4102444800;"));
  EXPECT_TRUE(contains(out, "server saw [made=here]"));
  EXPECT_TRUE(contains(out, "delete ok"));
  EXPECT_TRUE(contains(out, "after delete "));
}

// What runs during the cookie wait (here an idle, which only that wait can
// dispatch) closes the webview being read and makes and ends other windows.
TEST(WebviewPersistence, CookiesReadWhileTheirWebviewClosesAndWindowsComeAndGo) {
  // State shared by the ready callback and the idle. `waiting` is true only around the cookie
  // call, and the idle copies it into `ran_during_wait`, which proves that the idle ran inside
  // that call.
  struct Churn {
    RuntimeHandle* handle;
    WebviewIds read;
    WindowId other;
    bool waiting = false;
    bool ran_during_wait = false;
  };
  auto out = run({.on_ready = [](RuntimeHandle& handle) {
    WebviewAttributes attributes;
    attributes.html = "<p>read</p>";
    // On the heap because the idle receives it as a plain pointer. The initializers run in order,
    // so the webview to be read is created before the other window.
    auto* churn = new Churn{&handle, create_webview_window(handle, "read", std::move(attributes)),
                            create_window(handle, "other")};
    // Only queued here. The ready callback occupies the main thread, so the idle cannot run until
    // something iterates the loop, which the cookie wait does.
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* churn = static_cast<Churn*>(data);
          churn->ran_during_wait = churn->waiting;
          RuntimeHandle& handle = *churn->handle;
          (void)handle.webview(churn->read.window, churn->read.webview).close();
          (void)handle.window(churn->other).destroy();
          WebviewAttributes attributes;
          attributes.html = "<p>new</p>";
          create_webview_window(handle, "made-meanwhile", std::move(attributes));
          // Removes the source after one run, so the closing and creating happen once.
          return G_SOURCE_REMOVE;
        },
        churn);
    churn->waiting = true;
    auto cookies = handle.webview(churn->read.window, churn->read.webview).cookies();
    churn->waiting = false;
    // Closing the webview in the middle of the read must not turn the answer into an error; if it
    // does, the message is printed in its place.
    say("answer %s", cookies ? "cookies" : cookies.error().message.c_str());
    say("churn ran during the wait: %s", churn->ran_during_wait ? "yes" : "no");
    delete churn;
    (void)handle.request_exit(0);
  }});
  EXPECT_TRUE(contains(out, "answer cookies")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "churn ran during the wait: yes")) << testing::PrintToString(out);
  // Shows that the loop still ended normally after a window was destroyed and another created from
  // inside the wait.
  EXPECT_TRUE(contains(out, "loop returned 0")) << testing::PrintToString(out);
}

// The ready callback blocks the loop while it waits for the cookies. If the answer depended on
// returning to the loop first, the call would not finish and the scenario would run into its time
// limit.
TEST(WebviewPersistence, CookieGetterOnTheMainThreadAnswersAtOnce) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) {
    WebviewAttributes attributes;
    attributes.html = "<p>x</p>";
    auto ids = create_webview_window(handle, "main", std::move(attributes));
    // On the main thread the message runs directly, and its wait iterates GTK itself.
    auto cookies = handle.webview(ids.window, ids.webview).cookies();
    say("main thread cookies %s", cookies ? "answered" : cookies.error().message.c_str());
    (void)handle.request_exit(0);
  }});
  EXPECT_TRUE(contains(out, "main thread cookies answered")) << testing::PrintToString(out);
}

}  // namespace
}  // namespace veloro::test
