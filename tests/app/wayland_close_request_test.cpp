// Close requests under a private headless Weston, where the window's own
// header bar carries the close button: the test presses that button on the
// main thread, as a user's click does. A page calls the bridge to listen for
// "veloro://close-requested" (its answer shows the bridge works on this
// display); a page listening on its own window holds the close back and hears
// the request, and without a listener the window closes and, being the last
// one, the program ends with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "core/events/listener_registry.hpp"
#include "core/run_event.hpp"
#include "plugins/opener_app_fixture.hpp"
#include "support/private_weston.hpp"

namespace veloro::test {
namespace {

constexpr const char* kClosePage = R"(<!doctype html><title>close page</title><script>
window.__heard = []
window.listenForClose = (target) => {
  const handler = window.__VELORO_INTERNALS__.transformCallback((e) => window.__heard.push({ event: e.event, payload: e.payload }))
  return window.__VELORO_INTERNALS__.invoke('plugin:event|listen', { event: 'veloro://close-requested', target, handler })
}
</script>)";

// Every widget under `widget`, a header bar's own buttons included.
void each_widget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        each_widget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
      },
      const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

// The close button of the window's title bar, or null.
GtkButton* close_button(GtkWindow* window) {
  GtkButton* found = nullptr;
  GtkWidget* title_bar = gtk_window_get_titlebar(window);
  if (!title_bar) return nullptr;
  each_widget(title_bar, [&](GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    if (!found && GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget) &&
        gtk_style_context_has_class(style, "titlebutton") && gtk_style_context_has_class(style, "close")) {
      found = GTK_BUTTON(widget);
    }
  });
  return found;
}

// The child, under the compositor of `weston`. `target` is the JSON target the
// page listens with (empty: the page does not listen).
[[noreturn]] void run_close_app(const PrivateWeston& weston, std::string target) {
  weston.enter();
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("vtest", fixed_page(kClosePage));
  auto window = window_config("main", "close request");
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
    thread = std::thread([handle, target] {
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

      auto gtk = window->dispatcher().gtk_window();
      if (!gtk) {
        say("no GtkWindow");
        std::_Exit(5);
      }
      auto pressed = std::make_shared<std::promise<std::string>>();
      // The reference is let go on the main thread, before the window may go.
      (void)handle.run_on_main_thread([gtk = std::move(*gtk), pressed]() mutable {
        std::string display = G_OBJECT_TYPE_NAME(gtk_widget_get_display(GTK_WIDGET(gtk.get())));
        GtkButton* button = close_button(gtk.get());
        if (button) gtk_button_clicked(button);
        gtk.reset();
        pressed->set_value(display + (button ? " pressed" : " no close button"));
      });
      auto pressed_future = pressed->get_future();
      if (pressed_future.wait_for(10s) != std::future_status::ready) {
        say("the main thread never pressed the button");
        std::_Exit(6);
      }
      say("%s", pressed_future.get().c_str());
      if (handled->get_future().wait_for(30s) != std::future_status::ready) {
        say("the close request never arrived");
        std::_Exit(7);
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
      say("kept open visible=%d heard=%s", *visible ? 1 : 0,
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
};

void check_close(const Case& c) {
  SCOPED_TRACE(c.name);
  PrivateWeston weston;
  ASSERT_TRUE(weston.ready()) << weston.error();
  auto result = run_scenario([&] { run_close_app(weston, c.target); }, 60s);
  std::string context = result.out + result.err + "\n--- weston ---\n" + weston.log();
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
  EXPECT_TRUE(has("GdkWaylandDisplay pressed")) << context;
  EXPECT_TRUE(has("Window(main,CloseRequested)")) << context;
  if (c.kept_open) {
    // The page's record, as the JSON text eval gives back.
    std::string heard = nlohmann::json(R"([{"event":"veloro://close-requested","payload":null}])").dump();
    EXPECT_TRUE(has("kept open visible=1 heard=" + heard)) << context;
    EXPECT_FALSE(has("Window(main,Destroyed)")) << context;
    EXPECT_FALSE(has("Exit")) << context;
  } else {
    EXPECT_FALSE(has("kept open")) << context;
    EXPECT_TRUE(has("Window(main,Destroyed)")) << context;
    EXPECT_TRUE(has("ExitRequested(none)")) << context;
    EXPECT_NE(std::ranges::find(out, "Exit"), out.end()) << context;
  }
}

TEST(WaylandCloseRequest, TheHeaderBarsCloseButtonIsHeldBackByAListeningPage) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  const Case cases[] = {
      {"no listener", "", false},
      {"Window main", "{kind: 'Window', label: 'main'}", true},
  };
  for (const auto& c : cases) check_close(c);
}

}  // namespace
}  // namespace veloro::test
