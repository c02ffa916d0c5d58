// Real windows under a private headless Weston, where the compositor draws no
// decorations: the window draws its own header bar with the title and the
// buttons, and the size the compositor configures stays within the window's
// limits. GTK's own getters are read on the main thread once the compositor
// has configured the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "loop_driver.hpp"
#include "title_bar_widgets.hpp"
#include "support/private_weston.hpp"
#include "support/scenario.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Runs `read` on the loop's thread and waits for its value.
template <class T>
std::optional<T> on_main(const RuntimeHandle& handle, std::function<T()> read) {
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  if (!handle.run_on_main_thread([promise, read] { promise->set_value(read()); })) return std::nullopt;
  if (future.wait_for(5s) != std::future_status::ready) return std::nullopt;
  return future.get();
}

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Shows a window with `attributes` under a private headless Weston and runs
// `driver` on a worker thread with the window and its GtkWindow (read on the
// main thread only); the loop ends when the driver returns. Returns the
// driver's lines, and checks that each of `expected` is among them.
using WindowDriver = std::function<void(RuntimeHandle&, const WindowDispatcher&, GtkWindow*)>;
void expect_under_weston(WindowAttributes attributes, WindowDriver driver, const std::vector<std::string>& expected) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.ready()) << weston.error();
  WindowId id = 0;
  auto result = run_scenario(
      [&] {
        weston.enter();
        run_loop_script({.on_ready = [&](RuntimeHandle& handle) { id = create_window(handle, "main", attributes); },
                         .driver = [&](RuntimeHandle& handle) {
                           auto window = handle.window(id);
                           auto gtk = window.gtk_window();
                           if (!gtk) {
                             say("no GtkWindow");
                             std::_Exit(3);
                           }
                           driver(handle, window, gtk->get());
                           (void)handle.request_exit(0);
                         }});
      },
      60s);
  std::string context = result.out + result.err + "\n--- weston ---\n" + weston.log();
  EXPECT_FALSE(result.timed_out) << context;
  EXPECT_TRUE(result.exited && result.status == 0) << context;
  auto out = lines(result.out);
  for (const auto& line : expected) EXPECT_NE(std::ranges::find(out, line), out.end()) << line << "\n" << context;
}

// The window's state once Weston has configured and mapped it, read off GTK.
std::string describe_mapped(GtkWindow* window) {
  GtkHeaderBar* bar = header_bar_of(window);
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  std::string text = std::string("display ") + G_OBJECT_TYPE_NAME(gtk_widget_get_display(GTK_WIDGET(window)));
  text += " | title " + std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : "(none)");
  if (!bar) return text + " | no header bar";
  const char* bar_title = gtk_header_bar_get_title(bar);
  const char* layout = gtk_header_bar_get_decoration_layout(bar);
  text += " | bar title " + std::string(bar_title ? bar_title : "(none)");
  text += " | layout " + std::string(layout ? layout : "(none)");
  text += " | buttons " + title_buttons(bar);
  text += " | close button shown " + std::to_string(gtk_header_bar_get_show_close_button(bar));
  return text;
}

TEST(WaylandWindow, DrawsItsOwnHeaderBarWithTheTitleAndFollowsTitleAndResizable) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  expect_under_weston(
      {.title = "Wayland window", .inner_size = LogicalSize{640, 480}},
      [](RuntimeHandle& handle, const WindowDispatcher& window, GtkWindow* native) {
        auto describe = [&] { return on_main<std::string>(handle, [native] { return describe_mapped(native); }).value_or("?"); };
        // Mapped: the compositor has configured the window and it is shown.
        bool mapped = wait_until(
            [&] { return on_main<bool>(handle, [native] { return gtk_widget_get_mapped(GTK_WIDGET(native)) != 0; }).value_or(false); },
            15s);
        say("mapped %d", mapped);
        say("%s", describe().c_str());
        // The bar follows later changes of the title and of "resizable".
        (void)window.set_title("Renamed");
        (void)window.set_resizable(false);
        (void)settle(window);
        say("after changes: %s", describe().c_str());
      },
      {"mapped 1",
       "display GdkWaylandDisplay | title Wayland window | bar title Wayland window | layout "
       "menu:minimize,maximize,close | buttons minimize,maximize,close | close button shown 1",
       "after changes: display GdkWaylandDisplay | title Renamed | bar title Renamed | layout "
       "menu:minimize,close | buttons minimize,close | close button shown 1"});
}

// GTK's size of the mapped window and the allocation of its child below the
// header bar (where the webviews go), read on the main thread.
std::string gtk_and_content_size(const RuntimeHandle& handle, GtkWindow* native) {
  return on_main<std::string>(handle, [native] {
           if (!gtk_widget_get_mapped(GTK_WIDGET(native))) return std::string("unmapped");
           int width = 0, height = 0;
           gtk_window_get_size(native, &width, &height);
           GtkWidget* content = gtk_bin_get_child(GTK_BIN(native));
           return size_text(width, height) + " content " +
                  size_text(gtk_widget_get_allocated_width(content), gtk_widget_get_allocated_height(content));
         })
      .value_or("?");
}

std::string inner_size_text(const WindowDispatcher& window) {
  auto size = window.inner_size();
  return size ? size_text(int(size->width), int(size->height)) : size.error().message;
}

// Waits until GTK's size and the content's are `wanted` (each size is the
// compositor's configure, applied by GTK) and says "<label> <sizes>".
void say_once_sized(const RuntimeHandle& handle, GtkWindow* native, const char* label, const std::string& wanted) {
  wait_until([&] { return gtk_and_content_size(handle, native) == wanted; }, 15s);
  say("%s %s", label, gtk_and_content_size(handle, native).c_str());
}

// Under Wayland the window draws its own header bar and GTK adds shadows
// around it; the window layer's sizes still mean the content below the bar.
// An inner size of 1000x700 gives 1000x700 of content and inner_size() reads
// it back, and asked for 400x300 the window keeps its 900x600 minimum of
// content: the limits are applied around the bar and the shadows, which
// GTK's geometry hints would otherwise count in. Under X11 the same window
// keeps 900x600 (WindowBuilding.SizeConstraintsBecomeMinimumSizeHints).
TEST(WaylandWindow, ConfiguredSizeStaysWithinTheMinimumWhenAskedSmaller) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  WindowAttributes attributes{.title = "limits", .inner_size = LogicalSize{1000, 700}};
  attributes.constraints.min_width = PixelUnit{uint32_t{900}};
  attributes.constraints.min_height = PixelUnit{uint32_t{600}};
  expect_under_weston(
      attributes,
      [](RuntimeHandle& handle, const WindowDispatcher& window, GtkWindow* native) {
        say_once_sized(handle, native, "first", "1000x700 content 1000x700");
        say("inner %s", inner_size_text(window).c_str());
        (void)window.set_size(LogicalSize{400, 300});
        say_once_sized(handle, native, "asked 400x300:", "900x600 content 900x600");
        say("inner %s", inner_size_text(window).c_str());
        (void)window.set_size(LogicalSize{950, 650});
        say_once_sized(handle, native, "asked 950x650:", "950x650 content 950x650");
      },
      {"first 1000x700 content 1000x700", "inner 1000x700", "asked 400x300: 900x600 content 900x600",
       "inner 900x600", "asked 950x650: 950x650 content 950x650"});
}

// A maximum set on the shown window bounds the content below the header bar
// too: asked for more, the window stops at 1100x750 of content.
TEST(WaylandWindow, ConfiguredSizeStaysWithinTheMaximumSetWhileShown) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  expect_under_weston(
      {.title = "maximum", .inner_size = LogicalSize{1000, 700}},
      [](RuntimeHandle& handle, const WindowDispatcher& window, GtkWindow* native) {
        say_once_sized(handle, native, "first", "1000x700 content 1000x700");
        (void)window.set_max_size(LogicalSize{1100, 750});
        (void)window.set_size(LogicalSize{1400, 1000});
        say_once_sized(handle, native, "asked 1400x1000:", "1100x750 content 1100x750");
        say("inner %s", inner_size_text(window).c_str());
      },
      {"first 1000x700 content 1000x700", "asked 1400x1000: 1100x750 content 1100x750", "inner 1100x750"});
}

}  // namespace
}  // namespace veloro::test
