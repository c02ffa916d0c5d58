// Real windows under a private headless Weston, where the compositor draws no
// decorations: the window draws its own header bar with the title and the
// buttons, and the size the compositor configures stays within the window's
// limits. GTK's own getters are read on the main thread once the compositor
// has configured the window.
#include <gtest/gtest.h>

#include <future>

#include "loop_driver.hpp"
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

// Every widget under `widget`, internal ones (a header bar's buttons) included.
void each_widget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  struct Walk {
    const std::function<void(GtkWidget*)>* visit;
  } walk{&visit};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { each_widget(child, *static_cast<Walk*>(data)->visit); }, &walk);
}

GtkHeaderBar* header_bar_of(GtkWindow* window) {
  GtkHeaderBar* found = nullptr;
  if (GtkWidget* title_bar = gtk_window_get_titlebar(window)) {
    each_widget(title_bar, [&](GtkWidget* widget) {
      if (!found && GTK_IS_HEADER_BAR(widget)) found = GTK_HEADER_BAR(widget);
    });
  }
  return found;
}

// The names of the title buttons the header bar shows ("minimize", "close", ...).
std::string title_buttons(GtkHeaderBar* bar) {
  std::string names;
  each_widget(GTK_WIDGET(bar), [&](GtkWidget* widget) {
    if (!GTK_IS_BUTTON(widget) || !gtk_widget_get_visible(widget)) return;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    if (!gtk_style_context_has_class(style, "titlebutton")) return;
    for (const char* name : {"minimize", "maximize", "close"}) {
      if (gtk_style_context_has_class(style, name)) names += std::string(names.empty() ? "" : ",") + name;
    }
  });
  return names;
}

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

struct Outcome {
  std::vector<std::string> out;
  std::string log;  // the scenario's standard error and the compositor's log
};

Outcome run_under_weston(LoopScript script) {
  PrivateWeston weston;
  if (!weston.ready()) {
    ADD_FAILURE() << weston.error();
    return {};
  }
  auto result = run_scenario(
      [&] {
        weston.enter();
        run_loop_script(std::move(script));
      },
      60s);
  std::string log = result.err + "\n--- weston ---\n" + weston.log();
  EXPECT_FALSE(result.timed_out) << result.out << log;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << log;
  return {lines(result.out), log};
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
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
  WindowId id = 0;
  auto outcome = run_under_weston(
      {.on_ready = [&](RuntimeHandle& handle) {
         id = create_window(handle, "main", WindowAttributes{.title = "Wayland window", .inner_size = LogicalSize{640, 480}});
       },
       .driver = [&](RuntimeHandle& handle) {
         auto window = handle.window(id);
         auto gtk = window.gtk_window();
         if (!gtk) {
           say("no GtkWindow");
           std::_Exit(3);
         }
         GtkWindow* native = gtk->get();
         // Mapped: the compositor has configured the window and it is shown.
         bool mapped = wait_until(
             [&] { return on_main<bool>(handle, [native] { return gtk_widget_get_mapped(GTK_WIDGET(native)) != 0; }).value_or(false); },
             15s);
         say("mapped %d", mapped);
         say("%s", on_main<std::string>(handle, [native] { return describe_mapped(native); }).value_or("?").c_str());
         // The bar follows later changes of the title and of "resizable".
         (void)window.set_title("Renamed");
         (void)window.set_resizable(false);
         (void)settle(window);
         say("after changes: %s", on_main<std::string>(handle, [native] { return describe_mapped(native); }).value_or("?").c_str());
         (void)handle.request_exit(0);
       }});
  const auto& out = outcome.out;
  EXPECT_TRUE(contains(out, "mapped 1")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out,
                       "display GdkWaylandDisplay | title Wayland window | bar title Wayland window | layout "
                       "menu:minimize,maximize,close | buttons minimize,maximize,close | close button shown 1"))
      << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out,
                       "after changes: display GdkWaylandDisplay | title Renamed | bar title Renamed | layout "
                       "menu:minimize,close | buttons minimize,close | close button shown 1"))
      << testing::PrintToString(out) << outcome.log;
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

template <class Window>
std::string inner_size_text(const Window& window) {
  auto size = window.inner_size();
  return size ? size_text(int(size->width), int(size->height)) : size.error().message;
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
  WindowId id = 0;
  auto outcome = run_under_weston(
      {.on_ready = [&](RuntimeHandle& handle) {
         WindowAttributes attributes{.title = "limits", .inner_size = LogicalSize{1000, 700}};
         attributes.constraints.min_width = PixelUnit{uint32_t{900}};
         attributes.constraints.min_height = PixelUnit{uint32_t{600}};
         id = create_window(handle, "main", attributes);
       },
       .driver = [&](RuntimeHandle& handle) {
         auto window = handle.window(id);
         auto gtk = window.gtk_window();
         if (!gtk) std::_Exit(3);
         GtkWindow* native = gtk->get();
         auto gtk_size = [&] { return gtk_and_content_size(handle, native); };
         auto inner = [&] { return inner_size_text(window); };
         // Each size is the compositor's configure, applied by GTK.
         wait_until([&] { return gtk_size() == "1000x700 content 1000x700"; }, 15s);
         say("first %s", gtk_size().c_str());
         say("inner %s", inner().c_str());
         (void)window.set_size(LogicalSize{400, 300});
         wait_until([&] { return gtk_size() == "900x600 content 900x600"; }, 15s);
         say("asked 400x300: %s", gtk_size().c_str());
         say("inner %s", inner().c_str());
         (void)window.set_size(LogicalSize{950, 650});
         wait_until([&] { return gtk_size() == "950x650 content 950x650"; }, 15s);
         say("asked 950x650: %s", gtk_size().c_str());
         (void)handle.request_exit(0);
       }});
  const auto& out = outcome.out;
  EXPECT_TRUE(contains(out, "first 1000x700 content 1000x700")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "inner 1000x700")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "asked 400x300: 900x600 content 900x600")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "inner 900x600")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "asked 950x650: 950x650 content 950x650")) << testing::PrintToString(out) << outcome.log;
}

// A maximum set on the shown window bounds the content below the header bar
// too: asked for more, the window stops at 1100x750 of content.
TEST(WaylandWindow, ConfiguredSizeStaysWithinTheMaximumSetWhileShown) {
  if (!PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  WindowId id = 0;
  auto outcome = run_under_weston(
      {.on_ready = [&](RuntimeHandle& handle) {
         id = create_window(handle, "main", {.title = "maximum", .inner_size = LogicalSize{1000, 700}});
       },
       .driver = [&](RuntimeHandle& handle) {
         auto window = handle.window(id);
         auto gtk = window.gtk_window();
         if (!gtk) std::_Exit(3);
         GtkWindow* native = gtk->get();
         auto gtk_size = [&] { return gtk_and_content_size(handle, native); };
         wait_until([&] { return gtk_size() == "1000x700 content 1000x700"; }, 15s);
         say("first %s", gtk_size().c_str());
         (void)window.set_max_size(LogicalSize{1100, 750});
         (void)window.set_size(LogicalSize{1400, 1000});
         wait_until([&] { return gtk_size() == "1100x750 content 1100x750"; }, 15s);
         say("asked 1400x1000: %s", gtk_size().c_str());
         say("inner %s", inner_size_text(window).c_str());
         (void)handle.request_exit(0);
       }});
  const auto& out = outcome.out;
  EXPECT_TRUE(contains(out, "first 1000x700 content 1000x700")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "asked 1400x1000: 1100x750 content 1100x750")) << testing::PrintToString(out) << outcome.log;
  EXPECT_TRUE(contains(out, "inner 1100x750")) << testing::PrintToString(out) << outcome.log;
}

}  // namespace
}  // namespace veloro::test
