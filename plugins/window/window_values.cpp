/*
 * Turns the JSON arguments of window commands into typed values, or into a message saying what was
 * wrong. A value with a unit passes through layers: read_tagged picks the unit from the single
 * key, read_pair takes a two-field record apart, and a number reader checks each field. Fixed
 * names mostly go through read_variant, which maps a spelling to its index. The first failure ends
 * a read, so the caller gets either a complete value or one message.
 */
#include "plugins/window/window_values.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/config/json_reader.hpp"
#include "core/config/window_config.hpp"
#include "ipc/args/args.hpp"

namespace veloro::plugins::window {

namespace json = config::json;
namespace args = ipc::args;

namespace {

// A two-field record given as an object or as a two-element array.
template <class Record, class First, class Second>
Read<Record> read_pair(const Json& value, const char* record_name, const char* first_key, const char* second_key,
                       First read_first, Second read_second) {
  // Both accepted forms are reduced to two pointers into `value`, so the field readers below need
  // not know which form was given and nothing is copied.
  const Json* first = nullptr;
  const Json* second = nullptr;
  if (value.is_array()) {
    // The length must match exactly: [800] and [800, 600, 1] are both refused.
    if (value.size() != 2) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected struct " + record_name +
                             " with 2 elements");
    }
    first = &value[0];
    second = &value[1];
  } else if (value.is_object()) {
    // These checks must come before the lookups: `value` is const, and operator[] on a const
    // object has undefined behaviour for a missing key. Keys other than these two are ignored.
    if (!value.contains(first_key)) return std::unexpected(json::missing_field(first_key));
    if (!value.contains(second_key)) return std::unexpected(json::missing_field(second_key));
    first = &value[first_key];
    second = &value[second_key];
  } else {
    return std::unexpected(json::invalid_type(value, std::string("struct ") + record_name));
  }
  auto a = read_first(*first);
  if (!a) return std::unexpected(a.error());
  auto b = read_second(*second);
  if (!b) return std::unexpected(b.error());
  // The results are placed by position, so `first_key` has to name the record's first member and
  // `second_key` its second.
  return Record{*a, *b};
}

// An externally tagged value with the variants "Physical" and "Logical".
template <class Result, class Physical, class Logical>
Read<Result> read_tagged(const Json& value, const char* enum_name, Physical physical, Logical logical) {
  // Requiring exactly one entry refuses both {} and an object carrying the two units at once. It
  // also guarantees that begin() below points at an entry.
  if (!value.is_object() || value.size() != 1) {
    return std::unexpected(json::invalid_type(value, std::string("enum ") + enum_name));
  }
  auto only = value.begin();
  const std::string& tag = only.key();
  const Json& inner = only.value();
  if (tag == "Physical") {
    auto read = physical(inner);
    if (!read) return std::unexpected(read.error());
    // The type that the reader returns selects the alternative of the resulting variant, which is
    // how the unit survives after the tag is gone.
    return Result(*read);
  }
  if (tag == "Logical") {
    auto read = logical(inner);
    if (!read) return std::unexpected(read.error());
    return Result(*read);
  }
  return std::unexpected(json::unknown_variant(tag, {"Physical", "Logical"}));
}

// One of `names`, spelled exactly.
template <class Enum, size_t N>
Read<Enum> read_variant(const Json& value, const std::array<std::string_view, N>& names,
                        std::initializer_list<std::string_view> listed) {
  auto text = json::read_string(value);
  if (!text) return std::unexpected(text.error());
  // The index of the match becomes the enum value, so `names` must follow the enum's declaration
  // order: "SouthWest" at index 6 is ResizeDirection::SouthWest. `listed` only feeds the error
  // message and has to be kept in step by hand.
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == *text) return static_cast<Enum>(i);
  }
  return std::unexpected(json::unknown_variant(*text, listed));
}

}  // namespace

// For example, {"Logical": [800, 600]} and {"Logical": {"width": 800, "height": 600}} both give
// LogicalSize{800, 600}.
Read<runtime::Size> read_size(const Json& value) {
  return read_tagged<runtime::Size>(
      value, "Size",
      [](const Json& inner) {
        return read_pair<runtime::PhysicalSize>(inner, "PhysicalSize", "width", "height", args::read_u32,
                                                args::read_u32);
      },
      [](const Json& inner) {
        return read_pair<runtime::LogicalSize>(inner, "LogicalSize", "width", "height", args::read_f64, args::read_f64);
      });
}

// Physical coordinates are read as signed numbers, unlike physical sizes, because a position may
// lie left of or above the origin.
Read<runtime::Position> read_position(const Json& value) {
  return read_tagged<runtime::Position>(
      value, "Position",
      [](const Json& inner) {
        return read_pair<runtime::PhysicalPosition>(inner, "PhysicalPosition", "x", "y", args::read_i32,
                                                    args::read_i32);
      },
      [](const Json& inner) {
        return read_pair<runtime::LogicalPosition>(inner, "LogicalPosition", "x", "y", args::read_f64, args::read_f64);
      });
}

// The number sits directly under the tag, without a record: {"Physical": 300} holds a uint32_t and
// {"Logical": 300} a double, and later conversion depends on that difference.
Read<runtime::PixelUnit> read_pixel_value(const Json& value) {
  return read_tagged<runtime::PixelUnit>(value, "PixelUnit", args::read_u32, args::read_f64);
}

Read<runtime::SizeConstraints> read_size_constraints(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct WindowSizeConstraints"));
  runtime::SizeConstraints constraints;
  // Pairs each key with the member it fills, so the four sides share one loop body; a new side
  // needs only a new pair.
  for (auto [key, member] : {std::pair{"minWidth", &runtime::SizeConstraints::min_width},
                             std::pair{"minHeight", &runtime::SizeConstraints::min_height},
                             std::pair{"maxWidth", &runtime::SizeConstraints::max_width},
                             std::pair{"maxHeight", &runtime::SizeConstraints::max_height}}) {
    auto found = value.find(key);
    // A side that is absent or null stays empty in `constraints`, so {} is valid and sets no
    // limits.
    if (found == value.end() || found->is_null()) continue;
    auto unit = read_pixel_value(*found);
    if (!unit) return std::unexpected(unit.error());
    constraints.*member = *unit;
  }
  return constraints;
}

// "dark" is found at index 1, which is Theme::Dark; "Dark" is refused because the comparison is
// exact.
Read<runtime::Theme> read_theme(const Json& value) {
  static constexpr std::array<std::string_view, 2> names{"light", "dark"};
  return read_variant<runtime::Theme>(value, names, {"light", "dark"});
}

Read<runtime::CursorIcon> read_cursor_icon(const Json& value) {
  // In the order of runtime::CursorIcon.
  static constexpr std::array<std::string_view, 35> names{
      "default",   "crosshair", "hand",      "arrow",      "move",       "text",     "wait",
      "help",      "progress",  "notallowed", "contextmenu", "cell",      "verticaltext", "alias",
      "copy",      "nodrop",    "grab",      "grabbing",   "allscroll",  "zoomin",   "zoomout",
      "eresize",   "nresize",   "neresize",  "nwresize",   "sresize",    "seresize", "swresize",
      "wresize",   "ewresize",  "nsresize",  "neswresize", "nwseresize", "colresize", "rowresize"};
  // Only a value that is not a string fails here; an unmatched name is not an error, unlike in
  // read_variant.
  auto text = json::read_string(value);
  if (!text) return std::unexpected(text.error());
  std::string lower = *text;
  // The parameter is unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold for bytes outside ASCII.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto found = std::ranges::find(names, lower);
  if (found == names.end()) return runtime::CursorIcon::Default;
  // The position is the enum value: "NotAllowed" is lowered to "notallowed", found at index 9, and
  // becomes CursorIcon::NotAllowed. The hyphenated "not-allowed" matches nothing and gives
  // Default.
  return static_cast<runtime::CursorIcon>(found - names.begin());
}

Read<runtime::ResizeDirection> read_resize_direction(const Json& value) {
  // In the order of runtime::ResizeDirection.
  static constexpr std::array<std::string_view, 8> names{"East",  "North",     "NorthEast", "NorthWest",
                                                         "South", "SouthEast", "SouthWest", "West"};
  return read_variant<runtime::ResizeDirection>(
      value, names, {"East", "North", "NorthEast", "NorthWest", "South", "SouthEast", "SouthWest", "West"});
}

Read<runtime::UserAttentionType> read_attention(const Json& value) {
  // The object check comes first so that the lookups of "type" below run on an object.
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct UserAttentionType"));
  if (!value.contains("type")) return std::unexpected(json::missing_field("type"));
  static constexpr std::array<std::string_view, 2> names{"Critical", "Informational"};
  return read_variant<runtime::UserAttentionType>(value["type"], names, {"Critical", "Informational"});
}

Read<runtime::ProgressBarState> read_progress(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct ProgressBarState"));
  // Both fields start empty and are filled only when present and not null, so {} reads as a state
  // with neither set.
  runtime::ProgressBarState state;
  if (auto status = value.find("status"); status != value.end() && !status->is_null()) {
    // In the order of runtime::ProgressState.
    static constexpr std::array<std::string_view, 5> names{"none", "normal", "indeterminate", "paused", "error"};
    auto read = read_variant<runtime::ProgressState>(*status, names,
                                                     {"none", "normal", "indeterminate", "paused", "error"});
    if (!read) return std::unexpected(read.error());
    state.state = *read;
  }
  if (auto progress = value.find("progress"); progress != value.end() && !progress->is_null()) {
    // Any unsigned 64-bit number passes; no upper limit is applied at this point.
    auto read = args::read_u64(*progress);
    if (!read) return std::unexpected(read.error());
    state.progress = *read;
  }
  return state;
}

Read<Json> read_effects(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct WindowEffectsConfig"));
  auto effects = value.find("effects");
  if (effects == value.end()) return std::unexpected(json::missing_field("effects"));
  if (!effects->is_array()) return std::unexpected(json::invalid_type(*effects, "a sequence"));
  // One list serves both the lookup and the error message, so a new effect is added in a single
  // place.
  static const std::initializer_list<std::string_view> kEffects = {
      "appearanceBased", "light",      "dark",          "mediumLight", "ultraDark",  "titlebar",
      "selection",       "menu",       "popover",       "sidebar",     "headerView", "sheet",
      "windowBackground", "hudWindow", "fullScreenUI",  "tooltip",     "contentBackground",
      "underWindowBackground", "underPageBackground", "mica", "micaDark", "micaLight", "tabbed",
      "tabbedDark",      "tabbedLight", "blur",         "acrylic"};
  for (const auto& effect : *effects) {
    auto name = json::read_string(effect);
    if (!name) return std::unexpected(name.error());
    if (std::ranges::find(kEffects, *name) == kEffects.end()) return std::unexpected(json::unknown_variant(*name, kEffects));
  }
  if (auto state = value.find("state"); state != value.end() && !state->is_null()) {
    static constexpr std::array<std::string_view, 3> names{"followsWindowActiveState", "active", "inactive"};
    // No enum is needed for a value that is only checked: the index is read as an int and dropped,
    // and just the success counts.
    auto read = read_variant<int>(*state, names, {"followsWindowActiveState", "active", "inactive"});
    if (!read) return std::unexpected(read.error());
  }
  if (auto radius = value.find("radius"); radius != value.end() && !radius->is_null()) {
    if (auto read = args::read_f64(*radius); !read) return std::unexpected(read.error());
  }
  if (auto color = value.find("color"); color != value.end() && !color->is_null()) {
    if (auto read = config::read_color(*color); !read) return std::unexpected(read.error());
  }
  // The input goes back whole, including keys that were not examined.
  return value;
}

Read<std::string> read_title_bar_style(const Json& value) {
  static constexpr std::array<std::string_view, 3> names{"visible", "transparent", "overlay"};
  auto read = read_variant<int>(value, names, {"visible", "transparent", "overlay"});
  if (!read) return std::unexpected(read.error());
  // The index leads back to the matched spelling, copied into a string that does not depend on
  // `value`.
  return std::string(names[*read]);
}

}  // namespace veloro::plugins::window
