#pragma once
// The application of the close-request tests, on X11 and under Wayland: a
// real page in window `main` listens (or not) for "veloro://close-requested"
// through the event plugin's `listen` command, under a table that grants it;
// then the test asks for the close the way the display does (a window
// manager's WM_DELETE_WINDOW, the window's own close button). A page that
// listens on its own window holds the close back and hears the request;
// otherwise the window closes and, being the last one, the program ends
// with status 0. Used inside run_scenario children only.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>

#include "core/events/listener_registry.hpp"
#include "core/app/run_event.hpp"
#include "plugins/opener_app_fixture.hpp"

namespace veloro::test {

inline constexpr const char* kClosePage = R"(<!doctype html><title>close page</title><script>
window.__heard = []
window.listenForClose = (target) => {
  const handler = window.__VELORO_INTERNALS__.transformCallback((e) => window.__heard.push({ event: e.event, payload: e.payload }))
  return window.__VELORO_INTERNALS__.invoke('plugin:event|listen', { event: 'veloro://close-requested', target, handler })
}
</script>)";

// What the page of a kept window has heard: the request, once.
inline constexpr const char* kHeardTheRequest = R"([{"event":"veloro://close-requested","payload":null}])";

// How a test asks for the close, from the driver thread once the page has
// answered. `request` says what it did and returns false when it could not
// (the child then ends with status 5); `still_shown` adds what the display
// says of a kept window to its "kept open" line (" x11=1").
struct CloseRequester {
  std::function<bool(const AppHandle&, const Window&)> request;
  std::function<std::string()> still_shown = [] { return std::string(); };
};

// The child. `target` is the JSON target the page listens with (empty: the
// page does not listen). Prints the close's run events, then either
// "kept open" and what the page heard, or nothing more: the loop ends the
// process when the window goes.
[[noreturn]] inline void run_close_app(const std::string& title, std::string target, CloseRequester requester) {
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("vtest", fixed_page(kClosePage));
  auto window = window_config("main", title);
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
  Context context = make_context({window});
  grant_locally(context.acl, "plugin:event|listen");
  PageApp setup{.title = "close page"};
  setup.on_event = [](const AppHandle&, const RunEvent& event) {
    std::string text = describe(event);
    if (text.find("CloseRequested") != std::string::npos || text.find("Destroyed") != std::string::npos ||
        text.starts_with("Exit")) {
      say("%s", text.c_str());
    }
  };
  auto driver = [target, requester](const AppHandle& handle,
                                    const std::vector<runtime::WebviewDispatcher>& webviews) {
    Page page(webviews.front());
    auto window = handle.manager().get_window("main");
    if (!window) {
      say("no window");
      std::_Exit(3);
    }
    if (!target.empty()) {
      say("listen %s", page.run_async("try { return 'ok ' + await listenForClose(" + target +
                                      ") } catch (e) { return 'error ' + JSON.stringify(e) }")
                           .c_str());
    }

    // A native listener marks the moment the core has handled the request;
    // native listeners never hold a close back.
    auto handled = std::make_shared<std::promise<void>>();
    handle.manager().listeners().listen("veloro://close-requested", EventTarget::window("main"),
                                        [handled](const Event&) { handled->set_value(); });

    if (!requester.request(handle, *window)) std::_Exit(5);
    if (handled->get_future().wait_for(30s) != std::future_status::ready) {
      say("the close request never arrived");
      std::_Exit(6);
    }
    // This reaches the main thread after the close sequence: it answers
    // only when the window still exists. Were the window gone, the loop
    // ends the process meanwhile (or the read fails).
    auto visible = window->dispatcher().is_visible();
    if (!visible) {
      say("window gone");
      test::wait_for_process_end();  // the loop ends the process
    }
    // The delivery script was queued before this read, so it has run.
    say("kept open visible=%d%s heard=%s", *visible ? 1 : 0, requester.still_shown().c_str(),
        page.eval("JSON.stringify(window.__heard)").value_or("none").c_str());
  };
  drive_pages(builder.build(std::move(context)), std::move(setup), driver);
}

struct CloseCase {
  const char* name;
  std::string target;  // what the page listens with; empty: no listener
  bool kept_open;
  const char* heard;   // what the page of a kept window heard (JSON text); nullptr: not checked
};

// Checks a close scenario's output. `kept_line` is how the "kept open" line
// of a kept window starts; `also_said` are further lines' starts the
// display's way of asking brings; `context` goes with every failure.
inline void check_close(const CloseCase& c, const ScenarioResult& result, const std::string& kept_line,
                        const std::vector<std::string>& also_said, const std::string& context) {
  ASSERT_FALSE(result.timed_out) << context;
  ASSERT_TRUE(result.exited) << context;
  EXPECT_EQ(result.status, 0) << context;
  auto out = lines(result.out);
  auto has = [&](const std::string& prefix) {
    return std::ranges::any_of(out, [&](const std::string& line) { return line.starts_with(prefix); });
  };
  if (!c.target.empty()) {
    EXPECT_TRUE(has("listen ok ")) << context;
  }
  for (const auto& line : also_said) EXPECT_TRUE(has(line)) << context;
  EXPECT_TRUE(has("Window(main,CloseRequested)")) << context;
  if (c.kept_open) {
    EXPECT_TRUE(has(kept_line)) << context;
    EXPECT_FALSE(has("Window(main,Destroyed)")) << context;
    EXPECT_FALSE(has("Exit")) << context;
    if (c.heard) {
      // The page's record, as the JSON text eval gives back.
      EXPECT_TRUE(has(kept_line + " heard=" + nlohmann::json(c.heard).dump())) << context;
    }
  } else {
    EXPECT_FALSE(has("kept open")) << context;
    EXPECT_TRUE(has("Window(main,Destroyed)")) << context;
    EXPECT_TRUE(has("ExitRequested(none)")) << context;
    EXPECT_NE(std::ranges::find(out, "Exit"), out.end()) << context;
  }
}

}  // namespace veloro::test
