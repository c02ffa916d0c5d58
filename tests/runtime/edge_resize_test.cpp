// Resizing undecorated windows from their edges, and pointer-driven drags.
// The hit test is pure and checked as a table; the rest runs on a private
// Xvfb without a window manager, where GDK carries out move and resize drags
// itself, with the pointer moved and clicked through XTest.
#include <gtest/gtest.h>

#include "loop_driver.hpp"
#include "runtime/window/cursors.hpp"
#include "runtime/window/edge_resize.hpp"
#include "runtime/window/wayland_title_bar.hpp"
#include "support/scenario.hpp"
// Last: the X11 headers define short macro names.
#include "display_scenario.hpp"
#include "input_fence.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

TEST(EdgeResize, HitTestTable) {
  using D = ResizeDirection;
  struct Case {
    double x, y;
    std::optional<D> edge;
  };
  // A 100 x 80 window at (10, 20), border 5: left edge x < 15, right x >= 105, top y < 25, bottom y >= 95.
  const Case cases[] = {
      {50, 50, std::nullopt},     {10, 50, D::West},          {14.9, 50, D::West},      {15, 50, std::nullopt},
      {104.9, 50, std::nullopt},  {105, 50, D::East},         {109, 50, D::East},       {50, 20, D::North},
      {50, 24, D::North},         {50, 25, std::nullopt},     {50, 95, D::South},       {50, 99, D::South},
      {12, 22, D::NorthWest},     {107, 22, D::NorthEast},    {12, 97, D::SouthWest},   {107, 97, D::SouthEast},
      // Outside the rectangle the bits still say which side the point is on.
      {0, 50, D::West},           {200, 200, D::SouthEast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(hit_test_edges(10, 20, 110, 100, c.x, c.y, 5), c.edge);
  }
  // A window narrower than two borders has both side bits set at once: no edge.
  EXPECT_EQ(hit_test_edges(0, 0, 8, 100, 4, 50, 5), std::nullopt);
  EXPECT_EQ(resize_border(1), 5);
  EXPECT_EQ(resize_border(2), 10);
}

TEST(EdgeResize, DirectionsMapToGdkEdgesAndCursors) {
  using D = ResizeDirection;
  struct Case {
    D direction;
    GdkWindowEdge edge;
    const char* cursor;
  };
  const Case cases[] = {
      {D::East, GDK_WINDOW_EDGE_EAST, "e-resize"},
      {D::North, GDK_WINDOW_EDGE_NORTH, "n-resize"},
      {D::NorthEast, GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize"},
      {D::NorthWest, GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize"},
      {D::South, GDK_WINDOW_EDGE_SOUTH, "s-resize"},
      {D::SouthEast, GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize"},
      {D::SouthWest, GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize"},
      {D::West, GDK_WINDOW_EDGE_WEST, "w-resize"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_gdk_edge(c.direction), c.edge);
    EXPECT_STREQ(resize_cursor_name(c.direction), c.cursor);
  }
}

TEST(WaylandTitleBar, LayoutDropsMaximizeForFixedSizeWindows) {
  EXPECT_STREQ(decoration_layout(true), "menu:minimize,maximize,close");
  EXPECT_STREQ(decoration_layout(false), "menu:minimize,close");
}

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<PrivateDisplay>();
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  std::vector<std::string> run(LoopScript script) {
    auto result = run_loop_on(*display_, std::move(script));
    std::fprintf(stderr, "%s", result.err.c_str());
    auto out = lines(result.out);
    std::erase_if(out, [](const std::string& line) { return line.rfind("loop returned", 0) == 0; });
    return out;
  }

  std::unique_ptr<PrivateDisplay> display_;
};

std::string cursor_of(const WindowDispatcher& window) {
  return window.read<std::string>([](NativeWindow& w) { return applied_cursor_name(w.gtk_window()); }).value_or("?");
}

bool size_is(const WindowDispatcher& window, PhysicalSize size) {
  return wait_until([&] { return window.inner_size().value_or(PhysicalSize{}) == size; });
}

// A 400 x 300 window at (100, 100).
WindowAttributes at_100(std::string title, bool decorations) {
  return {.title = std::move(title),
          .inner_size = PhysicalSize{400, 300},
          .position = PhysicalPosition{100, 100},
          .decorations = decorations};
}

TEST_F(PointerTest, UndecoratedWindowShowsResizeCursorsNearItsEdges) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"bare", at_100("bare", false), {}}));
    size_is(window, {400, 300});
    FakeInput input;
    struct Step {
      int x, y;
      const char* cursor;
    };
    const Step steps[] = {{498, 250, "e-resize"}, {300, 250, "default"}, {101, 101, "nw-resize"},
                          {499, 399, "se-resize"}, {300, 102, "n-resize"}, {300, 250, "default"}};
    for (const auto& step : steps) {
      input.move(step.x, step.y);
      wait_until([&] { return cursor_of(window) == step.cursor; }, 2s);
      say("%d,%d: %s", step.x, step.y, cursor_of(window).c_str());
    }
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"498,250: e-resize", "300,250: default", "101,101: nw-resize",
                                           "499,399: se-resize", "300,102: n-resize", "300,250: default"}));
}

TEST_F(PointerTest, DecoratedOrMaximizedWindowsKeepTheirCursor) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"framed", at_100("framed", true), {}}));
    size_is(window, {400, 300});
    FakeInput input;
    input.move(498, 250);
    input.move(497, 250);
    settle(window);
    say("decorated: '%s'", cursor_of(window).c_str());
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"decorated: ''"}));
}

TEST_F(PointerTest, PressingTheEdgeOfAnUndecoratedWindowResizesIt) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"bare", at_100("bare", false), {}}));
    size_is(window, {400, 300});
    FakeInput input;
    InputFence fence(window);
    // Inside, away from the edges: a click changes nothing.
    input.move(300, 250);
    fence.pass();
    input.button(1, true);
    input.move(350, 280);
    input.button(1, false);
    // The press and the drag are handled, and a resize they set off would have reached the X server.
    fence.pass();
    settle(window);
    say("inside click keeps 400 x 300: %s", window.inner_size().value_or(PhysicalSize{}) == PhysicalSize{400, 300}
                                                 ? "yes"
                                                 : "no");
    // On the right edge: a drag of 100 pixels widens the window by 100.
    input.move(498, 250);
    wait_until([&] { return cursor_of(window) == "e-resize"; }, 2s);
    input.button(1, true);
    fence.pass();  // the press has started the resize drag
    for (int x = 510; x <= 598; x += 22) input.move(x, 250);
    bool widened = size_is(window, {500, 300});
    input.button(1, false);
    say("edge drag widens to 500 x 300: %s", widened ? "yes" : "no");
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"inside click keeps 400 x 300: yes", "edge drag widens to 500 x 300: yes"}));
}

TEST_F(PointerTest, DragMessagesFollowThePointer) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"drag", at_100("drag", true), {}}));
    size_is(window, {400, 300});
    FakeInput input;
    InputFence fence(window);
    // Move: the page asks for it from a mouse-down handler, with the button held.
    input.move(300, 250);
    // The window has seen the pointer come in before the press (a press at
    // the very instant of entering started no drag), and the press before
    // the drag is asked for, as from a mouse-down handler.
    fence.pass();
    input.button(1, true);
    fence.pass();
    (void)window.drag_window();
    settle(window);
    for (int step = 1; step <= 5; ++step) input.move(300 + 10 * step, 250 + 20 * step);
    bool moved = wait_until([&] { return window.outer_position().value_or(PhysicalPosition{}) == PhysicalPosition{150, 200}; });
    input.button(1, false);
    say("moved by the pointer: %s", moved ? "yes" : "no");
    // Resize from the south edge.
    input.move(300, 300);
    fence.pass();
    input.button(1, true);
    fence.pass();
    (void)window.resize_drag_window(ResizeDirection::South);
    settle(window);
    for (int step = 1; step <= 5; ++step) input.move(300, 300 + 10 * step);
    bool resized = size_is(window, {400, 350});
    input.button(1, false);
    say("resized by the pointer: %s", resized ? "yes" : "no");
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"moved by the pointer: yes", "resized by the pointer: yes"}));
}

TEST_F(PointerTest, CursorPositionAndWarp) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"warp", at_100("warp", false), {}}));
    size_is(window, {400, 300});
    FakeInput input;
    input.move(123, 456);
    say("cursor after a user move: %s",
        wait_until([&] { return handle.cursor_position().value_or(PhysicalPosition{}) == PhysicalPosition{123, 456}; })
            ? "yes"
            : "no");
    // Relative to the window's inner position.
    (void)window.set_cursor_position(PhysicalPosition{10, 20});
    say("cursor after a warp: %s",
        wait_until([&] { return handle.cursor_position().value_or(PhysicalPosition{}) == PhysicalPosition{110, 120}; })
            ? "yes"
            : "no");
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"cursor after a user move: yes", "cursor after a warp: yes"}));
}

}  // namespace
}  // namespace veloro::test
