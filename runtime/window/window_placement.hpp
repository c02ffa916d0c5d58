#pragma once
// Where a new window goes and how large it starts, before GTK sees it: the
// monitor choice, the size constraints, overflow prevention and centring.
// Pure, so that the arithmetic can be checked without a display.
#include <cstddef>
#include <optional>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/window/window_attributes.hpp"

namespace veloro::runtime {

// Physical 800 x 600: the size of a window created without one.
inline constexpr PhysicalSize kDefaultInnerSize{800, 600};

struct Placement {
  std::optional<Size> inner_size;
  std::optional<Position> position;
  // Fullscreen on this monitor (index in `monitors`), when fullscreen and a position were both asked for.
  std::optional<size_t> fullscreen_monitor;
};

// `monitors` in GDK order; `primary` indexes into it.
Placement place_window(const WindowAttributes& attributes, const std::vector<Monitor>& monitors,
                       std::optional<size_t> primary);

}  // namespace veloro::runtime
