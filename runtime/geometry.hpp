#pragma once
// Sizes, positions and the values that cross the window layer's interface.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veloro::runtime {

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};
struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
using Size = std::variant<PhysicalSize, LogicalSize>;
using Position = std::variant<PhysicalPosition, LogicalPosition>;

// Converts to logical pixels at `scale`.
LogicalSize to_logical(const Size& size, double scale);
LogicalPosition to_logical(const Position& position, double scale);
PhysicalSize to_physical(const Size& size, double scale);
PhysicalPosition to_physical(const Position& position, double scale);

struct Rect {
  Position position;
  Size size;
};

enum class Theme { Light, Dark };

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// A window icon: RGBA rows of width * 4 bytes.
struct Icon {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

// One side of a size constraint, in physical or logical pixels.
using PixelUnit = std::variant<uint32_t /* physical */, double /* logical */>;
double to_logical(PixelUnit unit, double scale);

struct SizeConstraints {
  std::optional<PixelUnit> min_width, min_height, max_width, max_height;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  PhysicalSize work_area_size;
  PhysicalPosition work_area_position;
  double scale_factor = 1;
};

enum class CursorIcon {
  Default, Crosshair, Hand, Arrow, Move, Text, Wait, Help, Progress, NotAllowed, ContextMenu, Cell,
  VerticalText, Alias, Copy, NoDrop, Grab, Grabbing, AllScroll, ZoomIn, ZoomOut, EResize, NResize,
  NeResize, NwResize, SResize, SeResize, SwResize, WResize, EwResize, NsResize, NeswResize, NwseResize,
  ColResize, RowResize,
};
// The GDK cursor name of an icon ("pointer" for Hand, ...).
const char* cursor_name(CursorIcon icon);

enum class ResizeDirection { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };

enum class UserAttentionType { Critical, Informational };

enum class ProgressState { None, Normal, Indeterminate, Paused, Error };
struct ProgressBarState {
  std::optional<ProgressState> state;
  std::optional<uint64_t> progress;
  std::optional<std::string> desktop_filename;
};

}  // namespace veloro::runtime
