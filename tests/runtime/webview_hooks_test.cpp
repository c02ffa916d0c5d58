// The core's hooks on a real webview: page loads, titles, navigation
// decisions, new-window requests and downloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scenario.hpp"
#include "support/x11_client.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Drives a real webview in a child process, has its hooks print a line for what they are told, and
// lets the tests check those lines afterwards. The on_ready half sets the hooks and opens the
// window; the driver half then loads pages, runs scripts and asks for exit 0. Hooks set atomics
// that the driver waits on, so the exit request comes after the awaited report, or after that wait
// has run out. Those flags stay in the child: only its printed lines, its exit status and files on
// disk reach the checks.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives every page a title of its own, because the driver tells from document.title which page is
// showing. The caller adds the hooks under test before the webview is built.
WebviewAttributes site() {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  attributes.schemes["vtest"] = page_scheme({
      {"/", {.body = "<title>first</title>"}},
      {"/next", {.body = "<title>next</title>"}},
      {"/denied", {.body = "<title>denied</title>"}},
      {"/popup", {.body = "<title>popup</title>"}},
  });
  return attributes;
}

TEST(WebviewHooks, PageLoadsAndTitles) {
  // Shared by reference between the hook and the driver's thread, hence atomic. It may live on
  // this stack frame because run returns only after the scenario has ended.
  std::atomic<bool> next_finished{false};
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        auto attributes = site();
                        attributes.page_load = [&](PageLoadEvent event, const std::string& url) {
                          say("%s %s", event == PageLoadEvent::Started ? "started" : "finished", url.c_str());
                          // The first page's finish must not count, or the wait at the end would
                          // already be over before "/next" has loaded.
                          if (event == PageLoadEvent::Finished && url.ends_with("/next")) next_finished = true;
                        };
                        attributes.title_changed = [](const std::string& title) { say("title [%s]", title.c_str()); };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // The expected value is JSON, so the quotes belong to it. A timeout is not
                    // checked here; it shows up later as missing lines.
                    eval_until(webview, "document.title", "\"first\"");
                    // eval waits for the script's answer, so the title has changed before the
                    // navigation below replaces the page.
                    eval(webview, "document.title = 'changed'");
                    (void)webview.navigate("vtest://localhost/next");
                    eval_until(webview, "document.title", "\"next\"");
                    // The last report of all: the others came before it.
                    wait_until([&] { return next_finished.load(); });
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "started vtest://localhost/")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "finished vtest://localhost/"));
  EXPECT_TRUE(contains(out, "title [first]"));
  EXPECT_TRUE(contains(out, "title [changed]"));
  EXPECT_TRUE(contains(out, "started vtest://localhost/next"));
  EXPECT_TRUE(contains(out, "finished vtest://localhost/next"));
  // Started comes before finished for each page.
  auto started = std::find(out.begin(), out.end(), "started vtest://localhost/next");
  auto finished = std::find(out.begin(), out.end(), "finished vtest://localhost/next");
  // A missing start line leaves started at end(), which fails here. A missing finish line would
  // pass, since end() is greater than any found position; the contains check above covers that
  // case.
  EXPECT_LT(started, finished);
}

TEST(WebviewHooks, NavigationHookDecides) {
  std::atomic<bool> denied_asked{false};
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        auto attributes = site();
                        // The return value is the decision: true lets the load go on, false stops
                        // it. The first page passes through here too.
                        attributes.navigation = [&](const std::string& url) {
                          say("navigation %s", url.c_str());
                          bool denied = url.ends_with("/denied");
                          // Keeps the flag set once "/denied" has been asked about; the later
                          // question about "/next" has denied == false and must not clear it.
                          denied_asked = denied_asked || denied;
                          return !denied;
                        };
                        attributes.page_load = [](PageLoadEvent event, const std::string& url) {
                          // Only starts are printed, as the absence of a start for "/denied" is
                          // what shows that the refusal took effect.
                          if (event == PageLoadEvent::Started) say("started %s", url.c_str());
                        };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    eval(webview, "location.href = 'vtest://localhost/denied'; 0");
                    // The hook has decided; the page then answers a script sent after
                    // the decision, and a load the decision let through would have
                    // reported its start before that answer.
                    wait_until([&] { return denied_asked.load(); });
                    // Still "first" if the refusal held. Should the script get no answer, "?" is
                    // printed and the check below fails.
                    say("after denied %s", eval(webview, "document.title").value_or("?").c_str());
                    eval(webview, "location.href = 'vtest://localhost/next'; 0");
                    // Shows that the refusal applied to that one URL and the webview can still
                    // navigate.
                    if (eval_until(webview, "document.title", "\"next\"")) say("allowed page shown");
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "navigation vtest://localhost/"));
  EXPECT_TRUE(contains(out, "navigation vtest://localhost/denied"));
  EXPECT_TRUE(contains(out, "after denied \"first\""));
  EXPECT_TRUE(contains(out, "allowed page shown"));
  EXPECT_FALSE(contains(out, "started vtest://localhost/denied"));
}

// Runs one popup request with the hook giving the chosen answer. Both closures copy the answer, as
// they run later on different threads.
std::vector<std::string> open_popup(NewWindowResponse answer) {
  return run({.on_ready =
                  [answer](RuntimeHandle& handle) {
                    auto attributes = site();
                    attributes.new_window = [answer](const std::string& url) {
                      say("new window %s", url.c_str());
                      return answer;
                    };
                    create_webview_window(handle, "main", std::move(attributes));
                  },
              .driver = [answer](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"first\"");
                // The page turns the result of window.open into a string, since a window object
                // would make a poor JSON value. The quotes in the expected line come from that
                // JSON.
                say("window.open gave %s",
                    eval(webview, "window.open('vtest://localhost/popup') ? 'a window' : 'null'").value_or("?").c_str());
                X11Client x11;  // the scenario's own windows only: a test alongside may open the same popup
                bool shown = false;
                if (answer == NewWindowResponse::Allow) {
                  // The window may appear some time after window.open returns, so this polls; the
                  // denied case below cannot wait for something that should not come.
                  shown = wait_until([&] { return x11.find("vtest://localhost/popup", ::getpid()).has_value(); }, 10s);
                } else {
                  // A popup's window would be mapped before the main window's next
                  // title reaches the X server (one connection, in order; no window
                  // manager on this display to delay the map).
                  auto window = handle.window(0);
                  unsigned long xid = window.raw_window_handle().value_or(RawWindowHandle{}).xid;
                  (void)window.set_title("after the popup request");
                  if (!x11.wait_for_title(xid, "after the popup request", 5s)) say("title never reached the X server");
                  // One look is enough here, because the title that has just arrived would have
                  // come after the popup's window.
                  shown = x11.find("vtest://localhost/popup", ::getpid()).has_value();
                }
                say(shown ? "popup window shown" : "no popup window");
                (void)handle.request_exit(0);
              }});
}

TEST(WebviewHooks, NewWindowAllowedOpensAWindowTitledWithTheUrl) {
  auto out = open_popup(NewWindowResponse::Allow);
  EXPECT_TRUE(contains(out, "new window vtest://localhost/popup")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "window.open gave \"a window\""));
  EXPECT_TRUE(contains(out, "popup window shown"));
}

TEST(WebviewHooks, NewWindowDeniedOpensNothing) {
  auto out = open_popup(NewWindowResponse::Deny);
  EXPECT_TRUE(contains(out, "new window vtest://localhost/popup")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "window.open gave \"null\""));
  EXPECT_TRUE(contains(out, "no popup window"));
}

// Downloads report.txt, then fence.txt: the second download's messages come
// from the same network process, after all of the first's, so once its end is
// reported a second, wrong report of the first would have shown. The fence's
// own reports are left out of the output.
std::vector<std::string> download(const std::string& directory, bool accept) {
  // Empty until on_ready fills it; the driver uses it only after the window exists. It is declared
  // out here so that it outlives both closures.
  std::unique_ptr<LoopbackServer> server;
  std::atomic<bool> finished{false};
  std::atomic<bool> fence_finished{false};
  return run({.on_ready =
                  [&](RuntimeHandle& handle) {
                    // Built on the loop's thread, whose main context will serve the requests, and
                    // before the attributes, since the port in the start URL is known only once
                    // the server listens.
                    server = std::make_unique<LoopbackServer>(std::map<std::string, Page>{
                        {"/", {.body = "<title>start</title>"}},
                        {"/files/report.txt",
                         {.content_type = "application/octet-stream",
                          .body = "downloaded content",
                          .headers = {{"Content-Disposition", "attachment; filename=report.txt"}}}},
                        {"/files/fence.txt",
                         {.content_type = "application/octet-stream",
                          .body = "fence",
                          .headers = {{"Content-Disposition", "attachment; filename=fence.txt"}}}}});
                    WebviewAttributes attributes;
                    attributes.url = server->url("/");
                    // The destination comes in holding the suggested path and goes out holding the
                    // hook's choice.
                    attributes.download_started = [&, accept](const std::string& url, std::string& destination) {
                      if (url.ends_with("/fence.txt")) {
                        destination = directory + "/fence.txt";
                        // The fence gets the same answer as the report, so in the refused case it
                        // ends as a failure; its end is awaited either way.
                        return accept;
                      }
                      // The suggested directory depends on the machine, so a path ending in
                      // "/report.txt" is shortened to a fixed text. Anything else is printed in
                      // full to help explain a failed check.
                      say("download started %s suggested %s", url.c_str(),
                          destination.ends_with("/report.txt") ? "…/report.txt" : destination.c_str());
                      // Differs from the suggested name on purpose: a file called saved.txt can
                      // only come from the hook's choice. It is set even when refusing, which
                      // gives the refusal test a path to look at.
                      destination = directory + "/saved.txt";
                      return accept;
                    };
                    attributes.download_finished = [&](const std::string& url, std::optional<std::string> destination,
                                                       bool success) {
                      if (url.ends_with("/fence.txt")) {
                        fence_finished = true;
                        return;
                      }
                      say("download finished %s %s %s", url.c_str(), destination ? destination->c_str() : "(none)",
                          success ? "success" : "failure");
                      // Set for success and failure alike, so a refused download also ends the
                      // driver's wait.
                      finished = true;
                    };
                    create_webview_window(handle, "main", std::move(attributes));
                  },
              .driver = [&](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"start\"");
                (void)webview.navigate(server->url("/files/report.txt"));
                // The fence must start only after the report has ended, otherwise its own end
                // would say nothing about late reports of the first.
                wait_until([&] { return finished.load(); }, 20s);
                (void)webview.navigate(server->url("/files/fence.txt"));
                // The waits here add up to roughly 10 + 20 + 20 seconds, which stays below the 60
                // seconds run allows the scenario.
                wait_until([&] { return fence_finished.load(); }, 20s);
                (void)handle.request_exit(0);
              }});
}

TEST(WebviewHooks, DownloadGoesWhereTheHookSays) {
  TemporaryDirectory directory;
  auto out = download(directory.path, true);
  // The port is picked at run time, so only the text before and after it can be matched.
  auto started = std::find_if(out.begin(), out.end(), [](const std::string& line) {
    return line.starts_with("download started http://127.0.0.1:") && line.ends_with("/files/report.txt suggested …/report.txt");
  });
  EXPECT_NE(started, out.end()) << testing::PrintToString(out);
  auto finished = std::count_if(out.begin(), out.end(), [&](const std::string& line) {
    return line.starts_with("download finished") && line.ends_with(directory.path + "/saved.txt success");
  });
  // Counting, rather than searching, also catches a finish reported twice.
  EXPECT_EQ(finished, 1);
  // The file outlives the child process and is read here, before the directory is removed at the
  // end of the scope.
  std::ifstream file(directory.path + "/saved.txt");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "downloaded content");
}

TEST(WebviewHooks, RefusedDownloadIsCancelledAndReportedOnce) {
  TemporaryDirectory directory;
  auto out = download(directory.path, false);
  // Counts every finish line whatever its outcome, so a success printed beside the failure would
  // make it 2.
  auto finished = std::count_if(out.begin(), out.end(),
                                [](const std::string& line) { return line.starts_with("download finished"); });
  EXPECT_EQ(finished, 1) << testing::PrintToString(out);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) {
    return line.starts_with("download finished") && line.ends_with("(none) failure");
  }));
  // The hook named this path before refusing, so a file here would mean the download went ahead
  // regardless.
  EXPECT_FALSE(std::filesystem::exists(directory.path + "/saved.txt"));
}

}  // namespace
}  // namespace veloro::test
