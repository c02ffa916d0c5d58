#pragma once
// The window record: one entry of the configuration's window list, and the
// form in which pages describe new windows. Keys are camel-case, most with a
// kebab-case alias; unknown keys are ignored, a key given twice is refused.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "runtime/geometry.hpp"

namespace veloro::config {

// An untagged window URL: http(s) URLs are external, other absolute URLs use a
// custom protocol, anything else is a path resolved against the application URL.
struct WebviewUrl {
  enum class Kind { External, CustomProtocol, App };
  Kind kind = Kind::App;
  std::string value = "index.html";
  bool operator==(const WebviewUrl&) const = default;
};

struct OverflowMargin {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const OverflowMargin&) const = default;
};
// true: margin 0 x 0; false: off; a margin object: that margin (physical).
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<runtime::Rgba> color;
};

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  WebviewUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Veloro App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<runtime::Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<runtime::LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<runtime::Rgba> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

// Reads a window record. Errors carry the JSON reader's message alone
// ("duplicate field `minWidth`", "invalid type: ...", "data did not match any
// variant of untagged enum WebviewUrl"); callers wrap it in their error kind.
// A parsed nlohmann::json keeps only the last of two equal keys, so this reader
// refuses a field given under two of its names (minWidth and min-width) but
// cannot see the same key written twice; read_window_config_text sees both.
std::expected<WindowConfig, std::string> read_window_config(const nlohmann::json& value);

// Reads a window record from JSON text, refusing any key given twice.
std::expected<WindowConfig, std::string> read_window_config_text(std::string_view json_text);

// The canonical camel-case name of a window-record key or alias ("min-width"
// -> "minWidth"); any other key unchanged.
std::string canonical_window_key(std::string_view key);

// Reads a window URL (the untagged rule above). The value keeps the text as written.
std::expected<WebviewUrl, std::string> read_webview_url(const nlohmann::json& value);

// The lower-case scheme of `text` when it parses as an absolute URL; nothing otherwise.
std::optional<std::string> absolute_url_scheme(std::string_view text);

// Reads a colour: "#rgb", "#rrggbb", "#rrggbbaa", [r,g,b(,a)] or {red,green,blue(,alpha)}.
std::expected<runtime::Rgba, std::string> read_color(const nlohmann::json& value);

}  // namespace veloro::config
