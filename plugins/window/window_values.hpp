#pragma once
// The JSON shapes of the window commands' arguments, read into the window
// layer's types. Each reader returns the reader's message alone; the command
// wraps it in the invalid-arguments error naming its key.
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

#include "runtime/geometry.hpp"

namespace veloro::plugins::window {

template <class T>
using Read = std::expected<T, std::string>;
using Json = nlohmann::json;

// {"Logical": {"width", "height"}} or {"Physical": ...}; the inner record may
// also be a two-element array in field order.
Read<runtime::Size> read_size(const Json& value);
Read<runtime::Position> read_position(const Json& value);
// {"Physical": integer} or {"Logical": number}.
Read<runtime::PixelUnit> read_pixel_value(const Json& value);
Read<runtime::SizeConstraints> read_size_constraints(const Json& value);
// "light" or "dark".
Read<runtime::Theme> read_theme(const Json& value);
// Any string: matched without regard to case; an unknown name is the default cursor.
Read<runtime::CursorIcon> read_cursor_icon(const Json& value);
Read<runtime::ResizeDirection> read_resize_direction(const Json& value);
// {"type": "Critical" | "Informational"}.
Read<runtime::UserAttentionType> read_attention(const Json& value);
// {"status"?: "none" | "normal" | ..., "progress"?: unsigned}.
Read<runtime::ProgressBarState> read_progress(const Json& value);
// Checked for shape only: the window layer has nothing to do with effects here.
Read<Json> read_effects(const Json& value);
// "visible", "transparent" or "overlay".
Read<std::string> read_title_bar_style(const Json& value);

}  // namespace veloro::plugins::window
