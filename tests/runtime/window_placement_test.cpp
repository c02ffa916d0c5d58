// Where a new window goes and how large it starts, and the geometry hints
// its size constraints become: pure arithmetic, checked without a display.
#include <gtest/gtest.h>

#include <climits>

#include "runtime/window/geometry_hints.hpp"
#include "runtime/window/window_placement.hpp"

namespace veloro::runtime {
namespace {

// Bounds and work area are passed separately because a panel makes them differ: the first monitor
// below starts at y 0, its work area at y 40.
Monitor monitor(int x, int y, uint32_t w, uint32_t h, double scale, PhysicalPosition work_position,
                PhysicalSize work_size) {
  Monitor m;
  m.position = {x, y};
  m.size = {w, h};
  m.scale_factor = scale;
  m.work_area_position = work_position;
  m.work_area_size = work_size;
  return m;
}

// A 1920 x 1080 monitor with a 40-pixel panel on top, and a 2560 x 1440
// monitor at scale 2 to its right with no panel.
const std::vector<Monitor> kMonitors = {
    monitor(0, 0, 1920, 1080, 1, {0, 40}, {1920, 1040}),
    monitor(1920, 0, 2560, 1440, 2, {1920, 0}, {2560, 1440}),
};

// One row: the attributes and primary monitor handed to place_window, then the placement it must
// return. Rows that leave out fullscreen_monitor still check that no monitor was picked.
struct PlacementCase {
  const char* name;
  WindowAttributes attributes;
  // An index into kMonitors; empty when there is no primary monitor.
  std::optional<size_t> primary;
  std::optional<Size> inner_size;
  std::optional<Position> position;
  std::optional<size_t> fullscreen_monitor = std::nullopt;
};

// Lets a row set just the fields it is about, while the rest keep the defaults of
// WindowAttributes.
WindowAttributes attrs(std::function<void(WindowAttributes&)> fill) {
  WindowAttributes a;
  fill(a);
  return a;
}

TEST(WindowPlacement, Table) {
  const std::vector<PlacementCase> cases = {
      {"neither centre nor overflow: nothing changes", attrs([](auto&) {}), 0, std::nullopt, std::nullopt},
      {"centred default size on the primary work area", attrs([](auto& a) { a.center = true; }), 0,
       PhysicalSize{800, 600}, LogicalPosition{560, 40 + 220}},
      {"centring uses the primary monitor when no position is given",
       attrs([](auto& a) {
         // Scale 2 turns 400 x 300 logical into 800 x 600 physical. The expected x is centred in
         // physical pixels, 1920 + (2560 - 800) / 2 = 2800, and then divided by the scale: 1400
         // logical.
         a.center = true;
         a.inner_size = LogicalSize{400, 300};
       }),
       1, PhysicalSize{800, 600}, LogicalPosition{(1920 + 880) / 2.0, 420 / 2.0}},
      {"a position picks the monitor that contains it",
       attrs([](auto& a) {
         // x 2000 lies between 1920 and 4480, so the second monitor is used although the primary
         // is index 0. The position serves to select the monitor; centring then replaces it.
         a.center = true;
         a.position = PhysicalPosition{2000, 100};
         a.inner_size = PhysicalSize{1000, 800};
       }),
       0, PhysicalSize{1000, 800}, LogicalPosition{(1920 + 780) / 2.0, 320 / 2.0}},
      {"a position outside every monitor: no adjustment",
       attrs([](auto& a) {
         // The primary monitor is no fallback for a position that matches none: centring is
         // dropped too, and the position comes back in physical pixels as given.
         a.center = true;
         a.position = PhysicalPosition{-500, -500};
       }),
       0, std::nullopt, PhysicalPosition{-500, -500}},
      {"no primary monitor and no position: no adjustment", attrs([](auto& a) { a.center = true; }), std::nullopt,
       std::nullopt, std::nullopt},
      {"the size is clamped to physical and logical constraints",
       attrs([](auto& a) {
         // A uint32_t in a PixelUnit is physical and a double is logical, so at scale 2 the
         // maximum height is 500 * 2 = 1000 physical pixels and 100 x 5000 becomes 300 x 1000.
         a.center = true;
         a.inner_size = PhysicalSize{100, 5000};
         a.constraints.min_width = PixelUnit{uint32_t{300}};
         a.constraints.max_height = PixelUnit{500.0};
       }),
       1, PhysicalSize{300, 1000}, LogicalPosition{(1920 + 1130) / 2.0, 220 / 2.0}},
      {"a minimum above its maximum wins",
       attrs([](auto& a) {
         // The zero margin makes place_window compute a size at all. The default width 800 is cut
         // to 700 by the maximum, then raised to 900 by the minimum; clamping in the other order
         // would give 700.
         a.prevent_overflow = PhysicalSize{0, 0};
         a.constraints.min_width = PixelUnit{uint32_t{900}};
         a.constraints.max_width = PixelUnit{uint32_t{700}};
       }),
       0, PhysicalSize{900, 600}, std::nullopt},
      {"overflow with margin 0 shrinks to the work area and centres at its origin",
       attrs([](auto& a) {
         a.center = true;
         a.prevent_overflow = PhysicalSize{0, 0};
         a.inner_size = PhysicalSize{4000, 3000};
       }),
       0, PhysicalSize{1920, 1040}, LogicalPosition{0, 40}},
      {"overflow margin in logical pixels at scale 2, only the height overflows",
       attrs([](auto& a) {
         // The margin is 100 x 100 physical, taken off the work area once and not per side, which
         // leaves 2460 x 1340. The window asks for 1200 x 2000, so its width stays.
         a.center = true;
         a.prevent_overflow = LogicalSize{50, 50};
         a.inner_size = LogicalSize{600, 1000};
       }),
       1, PhysicalSize{1200, 1340}, LogicalPosition{(1920 + 680) / 2.0, 50 / 2.0}},
      {"overflow prevention alone keeps the requested position",
       attrs([](auto& a) {
         // The width limit is 1920 - 100 = 1820, while height 500 fits under 1040 - 100 = 940.
         a.prevent_overflow = PhysicalSize{100, 100};
         a.position = LogicalPosition{10, 50};
         a.inner_size = PhysicalSize{3000, 500};
       }),
       0, PhysicalSize{1820, 500}, LogicalPosition{10, 50}},
      {"centred window larger than the work area without overflow prevention starts above and left of it",
       attrs([](auto& a) {
         // (1920 - 2920) / 2 = -500: the offset needs signed arithmetic, as an unsigned difference
         // would wrap to a huge x.
         a.center = true;
         a.inner_size = PhysicalSize{2920, 1040};
       }),
       0, PhysicalSize{2920, 1040}, LogicalPosition{-500, 40}},
      {"fullscreen with a position goes to that position's monitor",
       attrs([](auto& a) {
         a.fullscreen = true;
         a.position = PhysicalPosition{2500, 10};
       }),
       0, std::nullopt, PhysicalPosition{2500, 10}, size_t{1}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since EXPECT_EQ lets the loop go on to later rows.
    SCOPED_TRACE(c.name);
    Placement placement = place_window(c.attributes, kMonitors, c.primary);
    EXPECT_EQ(placement.inner_size, c.inner_size);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.fullscreen_monitor, c.fullscreen_monitor);
  }
}

TEST(WindowPlacement, NoMonitorsLeavesTheAttributesAlone) {
  WindowAttributes a;
  a.center = true;
  a.prevent_overflow = PhysicalSize{0, 0};
  // Primary index 0 is already past the end of an empty list, so it must not be used unchecked.
  Placement placement = place_window(a, {}, 0);
  EXPECT_EQ(placement.inner_size, std::nullopt);
  EXPECT_EQ(placement.position, std::nullopt);
}

TEST(GeometryHints, FlagsAndMissingSides) {
  struct Case {
    const char* name;
    SizeConstraints constraints;
    int scale;
    GdkWindowHints flags;
    // A single GDK flag covers both width and height, so a side without a constraint needs a value
    // that restricts nothing: INT_MIN for a minimum, INT_MAX for a maximum.
    int min_width, min_height, max_width, max_height;
  };
  const std::vector<Case> cases = {
      {"none", {}, 1, GdkWindowHints(0), INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {"minimum width only", {.min_width = PixelUnit{uint32_t{400}}}, 1, GDK_HINT_MIN_SIZE, 400, INT_MIN, INT_MAX,
       INT_MAX},
      {"maximum height only", {.max_height = PixelUnit{300.0}}, 1, GDK_HINT_MAX_SIZE, INT_MIN, INT_MIN, INT_MAX,
       300},
      {"physical sides are halved at scale 2, logical ones are kept",
       {.min_width = PixelUnit{uint32_t{400}},
        .min_height = PixelUnit{250.0},
        .max_width = PixelUnit{uint32_t{1000}},
        .max_height = PixelUnit{900.0}},
       2, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE), 200, 250, 500, 900},
      {"huge logical values are clamped", {.max_width = PixelUnit{1e12}}, 1, GDK_HINT_MAX_SIZE, INT_MIN, INT_MIN,
       INT_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last row 1e12 does not fit an int, and converting such a double is undefined, so the
    // limit has to come first. The maximum flag stays set even though the value equals that of an
    // absent side.
    GeometryHints hints = compute_geometry_hints(c.constraints, c.scale);
    EXPECT_EQ(hints.flags, c.flags);
    EXPECT_EQ(hints.geometry.min_width, c.min_width);
    EXPECT_EQ(hints.geometry.min_height, c.min_height);
    EXPECT_EQ(hints.geometry.max_width, c.max_width);
    EXPECT_EQ(hints.geometry.max_height, c.max_height);
  }
}

}  // namespace
}  // namespace veloro::runtime
