// Close requests from the window manager with a real page in window `main`.
// The page listens (or not) to "veloro://close-requested" through the event
// plugin's `listen` command, under a table that grants it; then a separate X
// client sends the window WM_DELETE_WINDOW, as a window manager's close
// button does. A page that listens on its own window holds the close back and
// hears the request; otherwise the window closes and, being the last one,
// the program ends with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>

#include "core/events/listener_registry.hpp"
#include "core/run_event.hpp"
#include "plugins/opener_app_fixture.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

constexpr const char* kClosePage = R"(<!doctype html><title>close page</title><script>
window.__heard = []
window.listenForClose = (target) => {
  const handler = window.__VELORO_INTERNALS__.transformCallback((e) => window.__heard.push({ event: e.event, payload: e.payload }))
  return window.__VELORO_INTERNALS__.invoke('plugin:event|listen', { event: 'veloro://close-requested', target, handler })
}
</script>)";

// The child. `target` is the JSON target the page listens with (empty: the
// page does not listen). Prints the close's run events, then either
// "kept open" and what the page heard, or nothing more: the loop ends the
// process when the window goes.
[[noreturn]] void run_close_app(std::string target) {
  std::string title = "close request " + std::to_string(::getpid());
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("vtest", fixed_page(kClosePage));
  auto window = window_config("main", title);
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
  Context context = make_context({window});
  grant_locally(context.acl, "plugin:event|listen");
  auto app = builder.build(std::move(context));
  if (!app) {
    say("build failed: %s", app.error().message().c_str());
    std::_Exit(2);
  }

  std::thread thread;
  app->run([&](const AppHandle& handle, const RunEvent& event) {
    std::string text = describe(event);
    if (text.find("CloseRequested") != std::string::npos || text.find("Destroyed") != std::string::npos ||
        text.starts_with("Exit")) {
      say("%s", text.c_str());
    }
    if (!std::holds_alternative<run_event::Ready>(event) || thread.joinable()) return;
    thread = std::thread([handle, target, title] {
      auto webview = handle.manager().get_webview("main");
      auto window = handle.manager().get_window("main");
      if (!webview || !window) {
        say("no window");
        std::_Exit(3);
      }
      Page page(handle.runtime().webview(webview->window_id(), webview->id()));
      if (!wait_for_title(page, "close page")) {
        say("page never loaded");
        std::_Exit(4);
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

      X11Client x11;
      std::optional<X11Window> shown;
      for (int i = 0; i < 300 && !shown; ++i) {
        shown = x11.find(title);
        if (!shown) std::this_thread::sleep_for(20ms);
      }
      if (!shown) {
        say("window never shown");
        std::_Exit(5);
      }
      x11.request_close(shown->id);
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
      say("kept open visible=%d x11=%d heard=%s", *visible ? 1 : 0, x11.find(title).has_value() ? 1 : 0,
          page.eval("JSON.stringify(window.__heard)").value_or("none").c_str());
      std::_Exit(0);
    });
  });
  std::_Exit(1);  // not reached: the loop ends the process
}

struct Case {
  const char* name;
  std::string target;  // what the page listens with; empty: no listener
  bool kept_open;
  const char* heard;   // what the page of a kept window heard (JSON text); nullptr: not checked
};

constexpr const char* kHeardTheRequest = R"([{"event":"veloro://close-requested","payload":null}])";

void check_close(const Case& c) {
  SCOPED_TRACE(c.name);
  auto result = run_scenario([&] { run_close_app(c.target); }, 60s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  ASSERT_TRUE(result.exited) << result.out << result.err;
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  auto out = lines(result.out);
  auto has = [&](const std::string& prefix) {
    return std::ranges::any_of(out, [&](const std::string& line) { return line.starts_with(prefix); });
  };
  if (!c.target.empty()) {
    EXPECT_TRUE(has("listen ok ")) << result.out;
  }
  EXPECT_TRUE(has("Window(main,CloseRequested)")) << result.out;
  if (c.kept_open) {
    EXPECT_TRUE(has("kept open visible=1 x11=1")) << result.out;
    EXPECT_FALSE(has("Window(main,Destroyed)")) << result.out;
    EXPECT_FALSE(has("Exit")) << result.out;
    if (c.heard) {
      EXPECT_TRUE(has(std::string("kept open visible=1 x11=1 heard=") + nlohmann::json(c.heard).dump())) << result.out;
    }
  } else {
    EXPECT_FALSE(has("kept open")) << result.out;
    EXPECT_TRUE(has("Window(main,Destroyed)")) << result.out;
    EXPECT_TRUE(has("ExitRequested(none)")) << result.out;
    EXPECT_NE(std::ranges::find(out, "Exit"), out.end()) << result.out;
  }
}

TEST(CloseRequest, APageListeningOnItsOwnWindowHoldsTheCloseBackAndHearsIt) {
  const Case cases[] = {
      {"no listener", "", false, nullptr},
      {"Window main", "{kind: 'Window', label: 'main'}", true, kHeardTheRequest},
      // A window with one webview addresses the request to its label, so a
      // WebviewWindow listener, which holds it back, hears it too.
      {"WebviewWindow main", "{kind: 'WebviewWindow', label: 'main'}", true, kHeardTheRequest},
      // Listeners on another label, or of another kind, do not hold it back.
      {"Window other", "{kind: 'Window', label: 'other'}", false, nullptr},
      {"AnyLabel main", "{kind: 'AnyLabel', label: 'main'}", false, nullptr},
  };
  for (const auto& c : cases) check_close(c);
}

}  // namespace
}  // namespace veloro::test
