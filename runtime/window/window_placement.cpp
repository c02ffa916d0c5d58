/*
 * Turns the requested attributes into a starting size, position and fullscreen monitor. Size and
 * margin are converted to physical pixels with the chosen monitor's scale, held to the
 * constraints, then cut to the work area; centring comes last because it needs the final size.
 * When neither centring nor overflow prevention is asked for, or no monitor is found, the
 * requested size and position pass through unchanged.
 */
#include "runtime/window/window_placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace veloro::runtime {

namespace {

bool contains(const Monitor& monitor, const Position& position) {
  PhysicalPosition p = to_physical(position, monitor.scale_factor);
  int64_t left = monitor.position.x, top = monitor.position.y;
  // Right and bottom edges are exclusive: a monitor at x 0 and 1920 wide holds 0 to 1919, so 1920
  // falls to its neighbour.
  return p.x >= left && p.x < left + monitor.size.width && p.y >= top && p.y < top + monitor.size.height;
}

std::optional<size_t> monitor_containing(const std::vector<Monitor>& monitors, const Position& position) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    // A logical position is converted with each monitor's own scale, so several may match; the
    // first in the list wins.
    if (contains(monitors[i], position)) return i;
  }
  return std::nullopt;
}

int64_t physical(PixelUnit unit, double scale) {
  if (auto* pixels = std::get_if<uint32_t>(&unit)) return *pixels;
  // An integer is already physical; a double is logical, so 100.5 at scale 1.5 gives 151.
  return std::llround(std::get<double>(unit) * scale);
}

// Clamps one side into [min, max]. When a minimum exceeds its maximum the
// minimum wins: a window must never be smaller than it claims it can be.
int64_t clamp_side(int64_t value, const std::optional<PixelUnit>& min, const std::optional<PixelUnit>& max,
                   double scale) {
  if (max) value = std::min(value, physical(*max, scale));
  if (min) value = std::max(value, physical(*min, scale));
  return std::max<int64_t>(value, 0);
}

uint32_t to_u32(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); }

}  // namespace

Placement place_window(const WindowAttributes& attributes, const std::vector<Monitor>& monitors,
                       std::optional<size_t> primary) {
  Placement placement{attributes.inner_size, attributes.position, std::nullopt};

  if (attributes.center || attributes.prevent_overflow) {
    // A requested position outside every monitor yields none; the primary is not a fallback here.
    std::optional<size_t> chosen = attributes.position ? monitor_containing(monitors, *attributes.position)
                                                       : primary;
    if (chosen && *chosen < monitors.size()) {
      const Monitor& monitor = monitors[*chosen];
      double s = monitor.scale_factor;
      PhysicalSize requested = to_physical(attributes.inner_size.value_or(Size{kDefaultInnerSize}), s);
      const SizeConstraints& c = attributes.constraints;
      int64_t inner_w = clamp_side(requested.width, c.min_width, c.max_width, s);
      int64_t inner_h = clamp_side(requested.height, c.min_height, c.max_height, s);
      int64_t window_w = inner_w, window_h = inner_h;

      if (attributes.prevent_overflow) {
        PhysicalSize margin = to_physical(*attributes.prevent_overflow, s);
        int64_t limit_w = int64_t{monitor.work_area_size.width} - margin.width;
        int64_t limit_h = int64_t{monitor.work_area_size.height} - margin.height;
        if (window_w > limit_w) {
          // With a work area of 1920, a margin of 100 and a width of 2000, both widths become
          // 1820.
          inner_w = std::max<int64_t>(0, inner_w - (window_w - limit_w));
          window_w = limit_w;
        }
        if (window_h > limit_h) {
          inner_h = std::max<int64_t>(0, inner_h - (window_h - limit_h));
          window_h = limit_h;
        }
      }
      placement.inner_size = PhysicalSize{to_u32(inner_w), to_u32(inner_h)};

      if (attributes.center) {
        int64_t x = monitor.work_area_position.x + (int64_t{monitor.work_area_size.width} - window_w) / 2;
        int64_t y = monitor.work_area_position.y + (int64_t{monitor.work_area_size.height} - window_h) / 2;
        // An 800 wide window in a 1920 wide work area at x 0 gets x 560, stored as logical 280 at
        // scale 2.
        placement.position = LogicalPosition{static_cast<double>(x) / s, static_cast<double>(y) / s};
      }
    }
  }

  if (attributes.fullscreen && attributes.position) {
    // Looks up the requested position, not the centred one.
    placement.fullscreen_monitor = monitor_containing(monitors, *attributes.position);
  }
  return placement;
}

}  // namespace veloro::runtime
