// The offline page: a main-frame load that fails because the host cannot be
// reached is replaced by the HTML the load_failed hook returns; other
// failures (cancelled loads, refused navigations) keep WebKit's handling.
#include <gtest/gtest.h>

#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// The 60 s cover the whole scenario and have to stay above the waits inside it, such as the late
// server's 3 s and the 10 s for the end of a failed load. The captured lines are returned even if
// the scenario failed, for the tests to print.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// An exact match of the whole line, so a "load failed" line has to agree in address, error domain
// and code at once.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Builds a load_failed hook that prints the failure and then answers with the given HTML, or with
// nullopt to leave the load to WebKit. The HTML is captured by value because the hook outlives
// this call. The domain is a GQuark, a number handed out at run time, so its name is printed to
// get a line that can be compared.
auto report_failures(std::optional<std::string> html) {
  return [html](const std::string& url, unsigned domain, int code) {
    say("load failed %s %s %d", url.c_str(), g_quark_to_string(domain), code);
    return html;
  };
}

TEST(WebviewOffline, RefusedLoopbackPortShowsTheAlternatePage) {
  // Nothing listens on the port, so the connection is refused at once and no outside host is
  // involved. The address is built before the scenario starts because the expected lines need the
  // same port; the callbacks can refer to it since run() returns after they are done.
  std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/app";
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        WebviewAttributes attributes;
                        attributes.url = url;
                        attributes.load_failed = report_failures("<title>hors ligne</title><p>offline</p>");
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // This title occurs nowhere but in the hook's HTML, so seeing it proves that
                    // the replacement was loaded.
                    if (eval_until(webview, "document.title", "\"hors ligne\"")) say("offline page shown");
                    say("url %s", webview.url().value_or("?").c_str());
                    // url() gives the webview's address and location.href the one the document
                    // sees. The second is a script result in JSON, which is why its expected line
                    // has quotes around the address.
                    say("page location %s", eval(webview, "location.href").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  // Measured: WebKitGTK 2.50 reports a refused connection as G_IO_ERROR_CONNECTION_REFUSED (39).
  EXPECT_TRUE(contains(out, "load failed " + url + " g-io-error-quark 39")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "offline page shown"));
  EXPECT_TRUE(contains(out, "url " + url));  // the failing address stays the page's address
  // ... for the page itself too, so its retry or a reload goes there again
  EXPECT_TRUE(contains(out, "page location \"" + url + "\"")) << testing::PrintToString(out);
}

TEST(WebviewOffline, WithoutHtmlWebKitKeepsItsOwnHandling) {
  std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  std::atomic<bool> failed{false};
  std::atomic<bool> finished_after_failure{false};
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        WebviewAttributes attributes;
                        attributes.url = url;
                        // Wraps the reporting hook to record that the failure has been seen. The
                        // flag is set before the answer goes back to WebKit, so the end of the
                        // load that follows finds it set.
                        attributes.load_failed = [&](const std::string& failed_url, unsigned domain, int code) {
                          auto answer = report_failures(std::nullopt)(failed_url, domain, code);
                          failed = true;
                          return answer;
                        };
                        attributes.page_load = [&](PageLoadEvent event, const std::string&) {
                          // A Finished event counts only once the failure has been reported; one
                          // that came earlier would release the driver too soon.
                          if (event == PageLoadEvent::Finished && failed) finished_after_failure = true;
                        };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    // WebKit ends the failed load after reporting it: whatever it shows instead is in place.
                    wait_until([&] { return finished_after_failure.load(); }, 10s);
                    say("title %s", eval(handle.webview(0, 0), "document.title").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "load failed " + url + " g-io-error-quark 39"));
  EXPECT_FALSE(contains(out, "title \"hors ligne\""));
}

// Two ways for a load to end without the host being unreachable: a slow load cut off by the next
// navigation, and a navigation that the hook turns down. Neither may reach load_failed, which
// would print a line and offer its HTML.
TEST(WebviewOffline, CancelledAndRefusedLoadsAreNotOffline) {
  std::atomic<bool> slow_requested{false};
  std::atomic<bool> refused_asked{false};
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        WebviewAttributes attributes;
                        attributes.url = "vtest://localhost/slow";
                        attributes.schemes["vtest"] = [&](const std::string&, SchemeRequest request,
                                                          SchemeResponder responder) {
                          bool slow = request.uri.ends_with("/slow");
                          if (slow) slow_requested = true;
                          // The answer comes from a thread of its own, so the handler returns at
                          // once and the 3 s of sleep do not hold up its caller. The address is
                          // copied and the responder moved in, since the handler's parameters are
                          // gone by the time the thread answers.
                          std::thread([slow, uri = request.uri, responder = std::move(responder)]() mutable {
                            // The scenario itself: a server that answers late, so the
                            // load is still running when the next navigation cancels it.
                            if (slow) std::this_thread::sleep_for(3s);
                            SchemeResponse response;
                            // The title is the requested address, so the driver can tell from the
                            // title alone which page is shown.
                            std::string body = "<title>" + uri + "</title>";
                            response.headers = {{"Content-Type", "text/html"}};
                            response.body.assign(body.begin(), body.end());
                            responder.respond(std::move(response));
                          }).detach();
                        };
                        attributes.navigation = [&](const std::string& url) {
                          bool refused = url.ends_with("/refused");
                          // Once set, the flag stays set: /slow and /fast leave it false, /refused
                          // makes it true, and a later permitted navigation would not clear it.
                          refused_asked = refused_asked || refused;
                          return !refused;
                        };
                        attributes.load_failed = report_failures("<title>hors ligne</title>");
                        attributes.page_load = [](PageLoadEvent, const std::string&) {};
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // The slow request must have reached the handler first; otherwise there might
                    // be no running load for the next navigation to cancel.
                    wait_until([&] { return slow_requested.load(); });
                    (void)webview.navigate("vtest://localhost/fast");  // cancels the slow load
                    if (eval_until(webview, "document.title", "\"vtest://localhost/fast\"")) say("fast page shown");
                    (void)webview.navigate("vtest://localhost/refused");
                    // Once the hook has refused, the page answers a script sent after the
                    // decision; a failure report for the refused load would come before it.
                    wait_until([&] { return refused_asked.load(); });
                    // The refused navigation must leave the current page in place, so the title is
                    // still that of /fast.
                    say("title %s", eval(webview, "document.title").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "fast page shown")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "title \"vtest://localhost/fast\""));
  // Checks the start of the line alone, so a report fails the test whatever its address, domain or
  // code.
  for (const auto& line : out) EXPECT_FALSE(line.starts_with("load failed")) << line;
}

}  // namespace
}  // namespace veloro::test
