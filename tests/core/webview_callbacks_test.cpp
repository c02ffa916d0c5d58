// A webview's own navigation and page-load callbacks, given when it is
// created, on a real page: the navigation callback is asked before any plugin
// and its refusal keeps the page where it is (no plugin is asked, nothing is
// requested, nothing loads); the page-load callback hears each load after the
// application's hook and the plugins.
#include <gtest/gtest.h>

#include "core/plugin/plugin_builder.hpp"
#include "hook_app_fixture.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

const char* event_name(const PageLoadPayload& payload) {
  return payload.event == PageLoadPayload::Event::Started ? "started" : "finished";
}

// Window `own` gets callbacks of its own; window `plain` (created first, from
// the configuration) gets none, so the refusal is the webview's alone.
[[noreturn]] void navigation_and_page_loads() {
  auto log = std::make_shared<HookLog>();
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("hooktest", titled_pages(log));
  builder.on_page_load([log](const Webview& webview, const PageLoadPayload& payload) {
    log->add("app " + std::string(event_name(payload)) + " " + webview.label() + " " + payload.url);
  });
  builder.plugin(PluginBuilder("navigation_watch")
                     .on_navigation([log](const Webview& webview, std::string_view url) {
                       log->add("plugin asked " + webview.label() + " " + std::string(url));
                       return true;
                     })
                     .on_page_load([log](const Webview& webview, const PageLoadPayload& payload) {
                       log->add("plugin " + std::string(event_name(payload)) + " " + webview.label() + " " +
                                payload.url);
                     })
                     .build());

  run_hook_app(std::move(builder), make_context({hook_window("plain", "start")}), [log](const AppHandle& app) {
    WebviewCallbacks callbacks;
    callbacks.navigation = [log](const std::string& url) {
      bool allowed = url.find("forbidden") == std::string::npos;
      log->add(std::string(allowed ? "own allowed " : "own refused ") + url);
      return allowed;
    };
    callbacks.page_load = [log](const Webview& webview, const PageLoadPayload& payload) {
      log->add("own " + std::string(event_name(payload)) + " " + webview.label() + " " + payload.url);
    };
    auto created = create_window(app, hook_window("own", "start"), std::move(callbacks));
    if (!created) return hook_line("create failed: " + created.error().message());

    auto page = hook_page(app, "own", "start");
    auto plain = hook_page(app, "plain", "start");
    if (!page || !plain) return hook_line("the pages never loaded");

    // The refusal is made before anything is requested: wait for it, then
    // for a later navigation that is allowed, which proves the refused one
    // would have loaded by then.
    (void)page->evaluate("location.href = 'hooktest://localhost/forbidden'; true");
    if (!wait_for_condition([&] { return log->has("own refused hooktest://localhost/forbidden"); }, 20s)) {
      return hook_line("the own callback was never asked");
    }
    (void)page->evaluate("location.href = 'hooktest://localhost/allowed'; true");
    if (!page->wait_until_reads("document.title", "\"allowed\"", 20s)) return hook_line("never reached allowed");
    if (!wait_for_condition([&] { return log->has("own finished own hooktest://localhost/allowed"); }, 20s)) {
      return hook_line("the own page-load callback never heard the load");
    }

    // The plain webview has no callback of its own: the same address loads.
    (void)plain->evaluate("location.href = 'hooktest://localhost/forbidden'; true");
    if (!plain->wait_until_reads("document.title", "\"forbidden\"", 20s)) hook_line("plain never loaded forbidden");

    for (const auto& line : log->all()) hook_line(line);
  });
}

std::vector<std::string> matching(const std::vector<std::string>& all, std::string_view needle) {
  std::vector<std::string> out;
  for (const auto& line : all) {
    if (line.find(needle) != std::string::npos) out.push_back(line);
  }
  return out;
}

TEST(WebviewCallbacks, TheOwnNavigationCallbackRefusesBeforeAnyPluginAndPageLoadsComeLast) {
  auto result = run_scenario(navigation_and_page_loads, 90s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  auto out = lines(result.out);
  for (const auto& line : out) {
    EXPECT_FALSE(line.starts_with("create failed") || line.starts_with("the ") || line.starts_with("never") ||
                 line.starts_with("plain never"))
        << line << "\n" << result.out;
  }

  // Refused by the webview's own callback: no plugin asked, never requested,
  // never loaded, for that webview.
  const std::string forbidden = "hooktest://localhost/forbidden";
  EXPECT_NE(std::find(out.begin(), out.end(), "own refused " + forbidden), out.end()) << result.out;
  for (const auto& line : matching(out, forbidden)) {
    EXPECT_EQ(line.find(" own " + forbidden), std::string::npos) << line;
  }
  EXPECT_EQ(matching(out, "plugin asked own " + forbidden).size(), 0u) << result.out;
  // The allowed address went through the own callback and then the plugin.
  auto allowed = matching(out, "own allowed hooktest://localhost/allowed");
  ASSERT_EQ(allowed.size(), 1u) << result.out;
  auto own_asked = std::find(out.begin(), out.end(), "own allowed hooktest://localhost/allowed");
  auto plugin_asked = std::find(out.begin(), out.end(), "plugin asked own hooktest://localhost/allowed");
  ASSERT_NE(plugin_asked, out.end()) << result.out;
  EXPECT_LT(own_asked, plugin_asked) << result.out;

  // Without a callback of its own the other webview loads the same address.
  EXPECT_EQ(matching(out, "served forbidden").size(), 1u) << result.out;
  EXPECT_EQ(matching(out, "plugin asked plain " + forbidden).size(), 1u) << result.out;
  EXPECT_EQ(matching(out, "own refused").size(), 1u) << "only the own webview's callback refuses\n" << result.out;

  // Each load of the own webview: the application's hook, the plugin, then the own callback.
  std::vector<std::string> loads;
  for (const auto& line : out) {
    if (line.find(" own hooktest://localhost/allowed") != std::string::npos &&
        (line.find(" started ") != std::string::npos || line.find(" finished ") != std::string::npos)) {
      loads.push_back(line);
    }
  }
  const std::string url = " own hooktest://localhost/allowed";
  EXPECT_EQ(loads, (std::vector<std::string>{"app started" + url, "plugin started" + url, "own started" + url,
                                             "app finished" + url, "plugin finished" + url, "own finished" + url}))
      << result.out;
}

}  // namespace
}  // namespace veloro::test
