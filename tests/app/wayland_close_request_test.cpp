// Close requests under a private headless Weston, where the window's own
// header bar carries the close button: the test presses that button on the
// main thread, as a user's click does. The page's answer to its listen call
// shows the bridge works on this display; the rest is the close request's
// story on X11 (close_request_app.hpp).
#include <gtest/gtest.h>

#include "close_request_app.hpp"
#include "../runtime/title_bar_widgets.hpp"
#include "support/private_weston.hpp"

namespace veloro::test {
namespace {

// The child, under the compositor of `weston`: the main thread presses the
// close button of the window's header bar.
[[noreturn]] void run_wayland_close_app(const PrivateWeston& weston, std::string target) {
  weston.enter();
  run_close_app("close request", std::move(target), {.request = [](const AppHandle& handle, const Window& window) {
                  auto gtk = window.dispatcher().gtk_window();
                  if (!gtk) {
                    say("no GtkWindow");
                    return false;
                  }
                  auto pressed = std::make_shared<std::promise<std::string>>();
                  // The reference is let go on the main thread, before the window may go.
                  (void)handle.run_on_main_thread([gtk = std::move(*gtk), pressed]() mutable {
                    std::string display = G_OBJECT_TYPE_NAME(gtk_widget_get_display(GTK_WIDGET(gtk.get())));
                    GtkButton* button = title_button(gtk.get(), "close");
                    if (button) gtk_button_clicked(button);
                    gtk.reset();
                    pressed->set_value(display + (button ? " pressed" : " no close button"));
                  });
                  auto pressed_future = pressed->get_future();
                  if (pressed_future.wait_for(10s) != std::future_status::ready) {
                    say("the main thread never pressed the button");
                    return false;
                  }
                  say("%s", pressed_future.get().c_str());
                  return true;
                }});
}

TEST(WaylandCloseRequest, TheHeaderBarsCloseButtonIsHeldBackByAListeningPage) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  const CloseCase cases[] = {
      {"no listener", "", false, nullptr},
      {"Window main", "{kind: 'Window', label: 'main'}", true, kHeardTheRequest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateWeston weston;
    ASSERT_TRUE(weston.ready()) << weston.error();
    auto result = run_scenario([&] { run_wayland_close_app(weston, c.target); }, 60s);
    check_close(c, result, "kept open visible=1", {"GdkWaylandDisplay pressed"},
                result.out + result.err + "\n--- weston ---\n" + weston.log());
  }
}

}  // namespace
}  // namespace veloro::test
