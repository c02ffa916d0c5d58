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

std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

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
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        auto attributes = site();
                        attributes.page_load = [](PageLoadEvent event, const std::string& url) {
                          say("%s %s", event == PageLoadEvent::Started ? "started" : "finished", url.c_str());
                        };
                        attributes.title_changed = [](const std::string& title) { say("title [%s]", title.c_str()); };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    eval(webview, "document.title = 'changed'");
                    (void)webview.navigate("vtest://localhost/next");
                    eval_until(webview, "document.title", "\"next\"");
                    std::this_thread::sleep_for(300ms);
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
  EXPECT_LT(started, finished);
}

TEST(WebviewHooks, NavigationHookDecides) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        auto attributes = site();
                        attributes.navigation = [](const std::string& url) {
                          say("navigation %s", url.c_str());
                          return !url.ends_with("/denied");
                        };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    eval(webview, "location.href = 'vtest://localhost/denied'; 0");
                    std::this_thread::sleep_for(800ms);
                    say("after denied %s", eval(webview, "document.title").value_or("?").c_str());
                    eval(webview, "location.href = 'vtest://localhost/next'; 0");
                    if (eval_until(webview, "document.title", "\"next\"")) say("allowed page shown");
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "navigation vtest://localhost/"));
  EXPECT_TRUE(contains(out, "navigation vtest://localhost/denied"));
  EXPECT_TRUE(contains(out, "after denied \"first\""));
  EXPECT_TRUE(contains(out, "allowed page shown"));
}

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
              .driver = [](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"first\"");
                say("window.open gave %s",
                    eval(webview, "window.open('vtest://localhost/popup') ? 'a window' : 'null'").value_or("?").c_str());
                X11Client x11;
                bool shown = wait_until([&] { return x11.find("vtest://localhost/popup").has_value(); }, 3s);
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

std::vector<std::string> download(const std::string& directory, bool accept) {
  std::unique_ptr<LoopbackServer> server;
  std::atomic<bool> finished{false};
  return run({.on_ready =
                  [&](RuntimeHandle& handle) {
                    server = std::make_unique<LoopbackServer>(std::map<std::string, Page>{
                        {"/", {.body = "<title>start</title>"}},
                        {"/files/report.txt",
                         {.content_type = "application/octet-stream",
                          .body = "downloaded content",
                          .headers = {{"Content-Disposition", "attachment; filename=report.txt"}}}}});
                    WebviewAttributes attributes;
                    attributes.url = server->url("/");
                    attributes.download_started = [&, accept](const std::string& url, std::string& destination) {
                      say("download started %s suggested %s", url.c_str(),
                          destination.ends_with("/report.txt") ? "…/report.txt" : destination.c_str());
                      destination = directory + "/saved.txt";
                      return accept;
                    };
                    attributes.download_finished = [&](const std::string& url, std::optional<std::string> destination,
                                                       bool success) {
                      say("download finished %s %s %s", url.c_str(), destination ? destination->c_str() : "(none)",
                          success ? "success" : "failure");
                      finished = true;
                    };
                    create_webview_window(handle, "main", std::move(attributes));
                  },
              .driver = [&](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"start\"");
                (void)webview.navigate(server->url("/files/report.txt"));
                wait_until([&] { return finished.load(); }, 20s);
                std::this_thread::sleep_for(300ms);  // time for a second, wrong report to show
                (void)handle.request_exit(0);
              }});
}

TEST(WebviewHooks, DownloadGoesWhereTheHookSays) {
  TemporaryDirectory directory;
  auto out = download(directory.path, true);
  auto started = std::find_if(out.begin(), out.end(), [](const std::string& line) {
    return line.starts_with("download started http://127.0.0.1:") && line.ends_with("/files/report.txt suggested …/report.txt");
  });
  EXPECT_NE(started, out.end()) << testing::PrintToString(out);
  auto finished = std::count_if(out.begin(), out.end(), [&](const std::string& line) {
    return line.starts_with("download finished") && line.ends_with(directory.path + "/saved.txt success");
  });
  EXPECT_EQ(finished, 1);
  std::ifstream file(directory.path + "/saved.txt");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "downloaded content");
}

TEST(WebviewHooks, RefusedDownloadIsCancelledAndReportedOnce) {
  TemporaryDirectory directory;
  auto out = download(directory.path, false);
  auto finished = std::count_if(out.begin(), out.end(),
                                [](const std::string& line) { return line.starts_with("download finished"); });
  EXPECT_EQ(finished, 1) << testing::PrintToString(out);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) {
    return line.starts_with("download finished") && line.ends_with("(none) failure");
  }));
  EXPECT_FALSE(std::filesystem::exists(directory.path + "/saved.txt"));
}

}  // namespace
}  // namespace veloro::test
