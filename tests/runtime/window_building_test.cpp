// Real windows built under Xvfb: their size, position and size hints, read
// both through the window layer and from the X server as a window manager
// would see them. Xvfb runs no window manager, so windows sit exactly where
// they are placed.
#include <gtest/gtest.h>

#include "loop_driver.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Besides returning the printed lines, this passes the child's error output on to the test's own,
// even when nothing failed. The script's process is separate, so values reach the expectations
// only through those lines.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  std::fprintf(stderr, "%s", result.err.c_str());
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Waits for the X server to show a window titled `title` with the given size.
std::optional<X11Window> x11_window(const std::string& title, unsigned width, unsigned height) {
  // The result is whatever the last look found: empty if no window has the title, but a window of
  // another size if the wait ran out. Callers therefore print the size or position they get
  // instead of taking a result as proof of a match.
  X11Client x11;
  std::optional<X11Window> found;
  wait_until([&] {
    found = x11.find(title);
    return found && found->width == width && found->height == height;
  });
  return found;
}

TEST(WindowBuilding, WithoutInnerSizeIs800By600) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto id = handle.create_window(PendingWindow{"plain", WindowAttributes{.title = "plain"}, {}});
    auto window = handle.window(*id);
    auto size = window.inner_size();
    say("inner %u x %u", size->width, size->height);
    // The same size is read a second time from the X server, so a window layer that merely repeats
    // the requested size would not be enough to pass.
    if (auto x11 = x11_window("plain", 800, 600)) say("x11 %u x %u", x11->width, x11->height);
    (void)handle.request_exit(0);
  }});
  EXPECT_TRUE(contains(out, "inner 800 x 600"));
  EXPECT_TRUE(contains(out, "x11 800 x 600"));
  // This line comes from the harness and not from the driver above; it shows that the loop ended
  // with the code given to request_exit.
  EXPECT_TRUE(contains(out, "loop returned 0"));
}

TEST(WindowBuilding, CentredOnTheWorkArea) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto id = handle.create_window(PendingWindow{
        "centred", WindowAttributes{.title = "centred", .inner_size = PhysicalSize{400, 300}, .center = true}, {}});
    auto window = handle.window(*id);
    auto monitor = window.primary_monitor();
    // The outer check covers a failed query and the inner one a missing primary monitor. Exit code
    // 1 then fails the status expectation in run.
    if (!monitor || !*monitor) return (void)handle.request_exit(1);
    auto& area = **monitor;
    // Half of the space left over, added to the work area's origin: a width of 1280 at 0 gives
    // (1280 - 400) / 2 = 440. The cast to int keeps an area narrower than the window from wrapping
    // round as an unsigned difference.
    int x = area.work_area_position.x + (static_cast<int>(area.work_area_size.width) - 400) / 2;
    int y = area.work_area_position.y + (static_cast<int>(area.work_area_size.height) - 300) / 2;
    // This has to be the first line printed, because the test reads the expected position from
    // out[0]. The monitor is known only in the child, so the test cannot work the numbers out
    // itself.
    say("expected %d,%d", x, y);
    if (auto x11 = x11_window("centred", 400, 300)) say("x11 %d,%d", x11->x, x11->y);
    // The position the window layer reports may settle later than the X server's, so it is polled
    // before being printed. A failed query counts as 0,0 here and simply leads to another try.
    wait_until([&] { return window.inner_position().value_or(PhysicalPosition{}) == PhysicalPosition{x, y}; });
    auto inner = window.inner_position();
    say("inner %d,%d", inner->x, inner->y);
    (void)handle.request_exit(0);
  }});
  // Fatal, unlike the expectations around it, since out[0] is read next and must exist.
  ASSERT_GE(out.size(), 1u);
  std::string expected = out[0].substr(std::string("expected ").size());
  EXPECT_TRUE(contains(out, "x11 " + expected)) << ::testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "inner " + expected)) << ::testing::PrintToString(out);
}

TEST(WindowBuilding, PreventOverflowShrinksToTheWorkAreaAndCentresAtItsOrigin) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    // The requested size is meant to exceed the work area, and the overflow margin of zero lets
    // the window fill it completely. Centring then has nothing left to share out, so the window
    // must start at the area's origin.
    auto id = handle.create_window(PendingWindow{"big",
                                                 WindowAttributes{.title = "big",
                                                                  .inner_size = PhysicalSize{4000, 3000},
                                                                  .center = true,
                                                                  .prevent_overflow = PhysicalSize{0, 0}},
                                                 {}});
    auto window = handle.window(*id);
    auto monitor = window.primary_monitor();
    if (!monitor || !*monitor) return (void)handle.request_exit(1);
    auto& area = **monitor;
    say("work area %d,%d %u x %u", area.work_area_position.x, area.work_area_position.y, area.work_area_size.width,
        area.work_area_size.height);
    auto size = window.inner_size();
    // The position printed here is the work area's, so this line checks the window's size alone.
    // The placement is checked by the X server's line below.
    say("inner %d,%d %u x %u", area.work_area_position.x, area.work_area_position.y, size->width, size->height);
    if (auto x11 = x11_window("big", area.work_area_size.width, area.work_area_size.height)) {
      say("x11 %d,%d %u x %u", x11->x, x11->y, x11->width, x11->height);
    }
    (void)handle.request_exit(0);
  }});
  ASSERT_GE(out.size(), 1u);
  std::string area = out[0].substr(std::string("work area ").size());
  EXPECT_TRUE(contains(out, "inner " + area)) << ::testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "x11 " + area)) << ::testing::PrintToString(out);
}

TEST(WindowBuilding, SizeConstraintsBecomeMinimumSizeHints) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    WindowAttributes attributes{.title = "hints"};
    // One minimum is given as an unsigned integer and the other as a floating-point number, so
    // both forms of PixelUnit must end up as whole pixels in the hint.
    attributes.constraints.min_width = PixelUnit{uint32_t{500}};
    attributes.constraints.min_height = PixelUnit{400.0};
    auto id = handle.create_window(PendingWindow{"hints", attributes, {}});
    auto window = handle.window(*id);
    X11Client x11;
    // Reads the hints from the X server, as a window manager would, and keeps trying because a
    // change may take a moment to arrive. False means that the values did not appear in time.
    auto hints_are = [&](int w, int h) {
      return wait_until([&] {
        auto found = x11.find("hints");
        return found && found->min_width == w && found->min_height == h;
      });
    };
    say("created min 500x400: %s", hints_are(500, 400) ? "yes" : "no");
    (void)window.set_min_size(PhysicalSize{640, 480});
    say("set min 640x480: %s", hints_are(640, 480) ? "yes" : "no");
    // Without a minimum the hint falls back to what the (empty) contents need.
    (void)window.set_min_size(std::nullopt);
    // The fallback depends on the contents, so no exact number is expected; below 100 is far
    // enough from the earlier 500x400 and 640x480 to show that neither remains.
    bool removed = wait_until([&] {
      auto found = x11.find("hints");
      return found && found->min_width < 100 && found->min_height < 100;
    });
    say("min removed: %s", removed ? "yes" : "no");
    (void)handle.request_exit(0);
  }});
  EXPECT_TRUE(contains(out, "created min 500x400: yes")) << ::testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "set min 640x480: yes")) << ::testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "min removed: yes")) << ::testing::PrintToString(out);
}

TEST(WindowBuilding, CreatedOnTheMainThreadAndUsableAtOnce) {
  // Set by on_ready and read by the driver, both in the scenario's child, so on_ready has to come
  // first. The test process's own copy stays 0.
  WindowId created = 0;
  auto out = run({.on_ready = [&](RuntimeHandle& handle) {
                    // The attributes name no title, so the expected "early" has to come from the
                    // name passed here.
                    created = create_window(handle, "early", WindowAttributes{.inner_size = LogicalSize{320, 200}});
                    // On the main thread the window exists as soon as create_window returns.
                    auto title = handle.window(created).title();
                    say("title at once: %s", title ? title->c_str() : title.error().message.c_str());
                  },
                  .driver = [&](RuntimeHandle& handle) {
                    auto size = handle.window(created).inner_size();
                    say("inner %u x %u", size->width, size->height);
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "title at once: early")) << ::testing::PrintToString(out);
  // The size was requested in logical units and is read back unchanged, which holds at a scale
  // factor of 1.
  EXPECT_TRUE(contains(out, "inner 320 x 200")) << ::testing::PrintToString(out);
}

}  // namespace
}  // namespace veloro::test
