// A page's drag region under Wayland, played by a real compositor with a
// seat (weston_with_seat.hpp). The press reaches the page as a real
// mouse-down, the drag region asks the window plugin to start dragging, and
// the window's move request carries the press's serial, which Weston checks
// before it lets the pointer move the window. Where the window is, only the
// compositor knows: its scene graph says, through weston-debug.
#include <gtest/gtest.h>

#include "runtime/window/native_window.hpp"
#include "window_app_fixture.hpp"
// Last: the X11 headers define short macro names.
#include "../runtime/weston_with_seat.hpp"

namespace veloro::test {
namespace {

constexpr const char* kTitle = "wayland drag region";

// The drag region's centre on the window's surface: the content's place in
// the surface (below the header bar, inside the shadows) and the region's
// place in the page.
std::optional<std::pair<int, int>> drag_region_on_surface(const AppHandle& app, Page& page) {
  auto rect = nlohmann::json::parse(
      page.eval("(() => { const r = document.getElementById('drag').getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2] })()")
          .value_or("null"),
      nullptr, false);
  auto origin = window_of(app, "main").read<std::pair<int, int>>([](runtime::NativeWindow& w) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(w.gtk_window()));
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(content, GTK_WIDGET(w.gtk_window()), 0, 0, &x, &y);
    return std::pair{x, y};
  });
  if (!rect.is_array() || !origin) return std::nullopt;
  return std::pair{origin->first + static_cast<int>(rect[0].get<double>()),
                   origin->second + static_cast<int>(rect[1].get<double>())};
}

TEST(WaylandDragRegion, MouseDownOnADragRegionMovesTheWindow) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  WestonWithSeat compositor;
  ASSERT_TRUE(compositor.ready()) << compositor.error();
  WindowApp setup{.adjust_main = [](config::WindowConfig& window) { window.title = kTitle; }};
  auto result = run_scenario(
      [&] {
        auto hand = compositor.enter();
        run_window_app(setup, [&](const AppHandle& app, Page& page) {
          auto before = compositor.wait_for_view(kTitle);
          auto region = drag_region_on_surface(app, page);
          if (!before || !region) return say("no-region");
          int x = before->left + region->first, y = before->top + region->second;
          bool pointed = point_at(*hand, x, y, [&] {
            return window_of(app, "main")
                .read<bool>([](runtime::NativeWindow& w) { return has_pointer(w.gtk_window()); })
                .value_or(false);
          });
          if (!pointed) return say("pointer never reached the window");
          hand->button(1, true);
          // The page has had the press, and with it the drag region its mouse-down.
          say("pressed %s", answer_until_value([&] { return page.eval("window.__log.join()").value_or("?"); },
                                               "\"down 1\"")
                                .c_str());
          constexpr int dx = 60, dy = 40;
          bool moved = drag_by(*hand, x, y, dx, dy, [&] {
            auto view = compositor.weston().view_of(kTitle);
            return view && view->left == before->left + dx && view->top == before->top + dy;
          });
          hand->button(1, false);
          say("moved %s", moved ? "yes" : "no");
        });
      },
      90s);
  std::string context = result.out + result.err + "\n--- weston ---\n" + compositor.weston().log();
  ASSERT_FALSE(result.timed_out) << context;
  auto report = report_of(result);
  EXPECT_EQ(report["pressed"], "\"down 1\"") << context;
  EXPECT_EQ(report["moved"], "yes") << context;
  EXPECT_EQ(report["(exit)"], "0") << context;
}

}  // namespace
}  // namespace veloro::test
