// The application's webview event listeners, on a real drag: files dragged
// from a GTK drag source over a child webview (one placed in a window by the
// application) and dropped there reach every listener with that webview and
// each step of the drag, as the drop handler reported it. The pointer is
// XTest's, on an X server of the test's own.
#include <gtest/gtest.h>

#include <atomic>

#include "../runtime/drag_source.hpp"
#include "hook_app_fixture.hpp"
#include "support/x11_client.hpp"
// Last: the X11 headers define short macro names.
#include "../runtime/display_scenario.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> heard_over{false}, heard_drop{false};

std::string describe(const WebviewEvent& event) {
  if (const auto* enter = std::get_if<window_event::DragEnter>(&event)) return "enter " + enter->paths.at(0);
  if (std::holds_alternative<window_event::DragOver>(event)) return "over";
  if (const auto* drop = std::get_if<window_event::DragDrop>(&event)) return "drop " + drop->paths.at(0);
  return "leave";
}

[[noreturn]] void drag_onto_a_child_webview() {
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("hooktest", titled_pages());
  for (std::string name : {"first", "second"}) {
    auto said_over = std::make_shared<bool>(false);  // listeners run on the main thread
    builder.on_webview_event([name, said_over](const Webview& webview, const WebviewEvent& event) {
      std::string what = describe(event);
      // Motion comes many times; one line says it came.
      if (what == "over" && std::exchange(*said_over, true)) return;
      hook_line(name + " heard " + webview.label() + " " + what);
      // The driver goes on once the last listener has spoken.
      if (name == "second" && what == "over") heard_over = true;
      if (name == "second" && what.starts_with("drop")) heard_drop = true;
    });
  }

  run_hook_app(std::move(builder), make_context({}), [](const AppHandle& app) {
    auto host = window_config("host", "host");
    host.x = 300;
    host.y = 200;
    host.width = 400;
    host.height = 300;
    if (!create_bare_window(app, host)) return hook_line("no host window");
    auto child = add_webview(app, "host", hook_window("child", "child"),
                             runtime::Rect{runtime::PhysicalPosition{0, 0}, runtime::PhysicalSize{400, 300}});
    if (!child) return hook_line("no child webview: " + child.error().message());
    if (!hook_page(app, "child", "child")) return hook_line("the child page never loaded");
    (void)app.runtime().run_on_main_thread([] { create_drag_source({"file:///tmp/dragged.txt"}); });

    X11Client x11;
    std::optional<X11Window> source, target;
    if (!wait_for_condition([&] { return (source = x11.find("drag source")) && (target = x11.find("host")); }, 20s)) {
      return hook_line("the windows never showed");
    }
    FakeInput input;
    input.move(source->x + 40, source->y + 40);
    input.button(1, true);
    for (int step = 1; step <= 20; ++step) {
      input.glide_to(source->x + 40 + (target->x + 100 - source->x - 40) * step / 20,
                     source->y + 40 + (target->y + 50 - source->y - 40) * step / 20);
    }
    // GTK's drag source skips a motion that comes while it waits for the
    // target's answer to the one before: nudge the pointer until the
    // listeners hear it over the webview.
    bool over = wait_for_condition(
        [&] {
          input.glide_to(target->x + 101, target->y + 50);
          input.glide_to(target->x + 100, target->y + 50);
          return heard_over.load();
        },
        20s);
    if (!over) return hook_line("the drag never arrived");
    input.button(1, false);
    if (!wait_for_condition([] { return heard_drop.load(); }, 20s)) hook_line("nothing dropped");
  });
}

TEST(WebviewEventListeners, EveryListenerHearsADragOverAChildWebview) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << display.error();
  auto result = run_scenario_on(display, drag_onto_a_child_webview, 90s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  auto out = lines(result.out);
  auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
  for (const char* name : {"first", "second"}) {
    EXPECT_TRUE(has(std::string(name) + " heard child enter /tmp/dragged.txt")) << result.out << result.err;
    EXPECT_TRUE(has(std::string(name) + " heard child drop /tmp/dragged.txt")) << result.out;
  }
  EXPECT_TRUE(has("first heard child over") && has("second heard child over")) << result.out;
  // Listeners are called in the order they were added.
  auto first = std::find(out.begin(), out.end(), "first heard child drop /tmp/dragged.txt");
  auto second = std::find(out.begin(), out.end(), "second heard child drop /tmp/dragged.txt");
  EXPECT_LT(first, second) << result.out;
  for (const auto& line : out) {
    EXPECT_FALSE(line.starts_with("no ") || line.starts_with("the ") || line.starts_with("nothing")) << line;
  }
}

}  // namespace
}  // namespace veloro::test
