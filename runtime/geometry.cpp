/*
 * Converts sizes, positions and single lengths between physical and logical pixels, and names
 * cursors. A value already in the wanted unit comes back unchanged; otherwise it is divided by
 * `scale` to become logical, or multiplied and rounded to become physical.
 */
#include "runtime/geometry.hpp"

#include <cmath>

namespace veloro::runtime {

namespace {
// Merges several lambdas into one callable, so that std::visit picks the one matching the
// alternative held.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
}  // namespace

LogicalSize to_logical(const Size& size, double scale) {
  // The division is done in double and not rounded: a width of 1001 at scale 2 gives 500.5.
  return std::visit(Overloaded{[&](const PhysicalSize& p) { return LogicalSize{p.width / scale, p.height / scale}; },
                               [](const LogicalSize& l) { return l; }},
                    size);
}

LogicalPosition to_logical(const Position& position, double scale) {
  return std::visit(Overloaded{[&](const PhysicalPosition& p) { return LogicalPosition{p.x / scale, p.y / scale}; },
                               [](const LogicalPosition& l) { return l; }},
                    position);
}

PhysicalSize to_physical(const Size& size, double scale) {
  return std::visit(Overloaded{[](const PhysicalSize& p) { return p; },
                               [&](const LogicalSize& l) {
                                 // lround takes halves away from zero: 333 at scale 1.5 is 499.5
                                 // and becomes 500.
                                 return PhysicalSize{static_cast<uint32_t>(std::lround(l.width * scale)),
                                                     static_cast<uint32_t>(std::lround(l.height * scale))};
                               }},
                    size);
}

PhysicalPosition to_physical(const Position& position, double scale) {
  return std::visit(Overloaded{[](const PhysicalPosition& p) { return p; },
                               [&](const LogicalPosition& l) {
                                 // Negative coordinates round the same way, so -333 at scale 1.5
                                 // becomes -500.
                                 return PhysicalPosition{static_cast<int32_t>(std::lround(l.x * scale)),
                                                         static_cast<int32_t>(std::lround(l.y * scale))};
                               }},
                    position);
}

double to_logical(PixelUnit unit, double scale) {
  return std::visit(Overloaded{[&](uint32_t physical) { return physical / scale; }, [](double logical) { return logical; }},
                    unit);
}

const char* cursor_name(CursorIcon icon) {
  // Indexed by the enum value, so the order must match CursorIcon: Hand is 2 and gives "pointer".
  // A new icon needs its name at the same place.
  static constexpr const char* names[] = {
      "default",   "crosshair", "pointer",   "arrow",    "move",      "text",     "wait",
      "help",      "progress",  "not-allowed", "context-menu", "cell", "vertical-text", "alias",
      "copy",      "no-drop",   "grab",      "grabbing", "all-scroll", "zoom-in", "zoom-out",
      "e-resize",  "n-resize",  "ne-resize", "nw-resize", "s-resize", "se-resize", "sw-resize",
      "w-resize",  "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "col-resize", "row-resize",
  };
  return names[static_cast<int>(icon)];
}

}  // namespace veloro::runtime
