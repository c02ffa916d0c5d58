// The window record reader: one table row per key, each with its aliases and
// the reader that fills its field.
#include "core/config/window_config.hpp"

#include <bitset>

#include "core/config/json_reader.hpp"

namespace veloro::config {

namespace {

using json::Json;
using json::Read;
using Apply = std::optional<std::string> (*)(const Json&, WindowConfig&);

// One row of the table. Apply is a plain function pointer, so rows hold no state. Alias slots a
// row does not fill stay empty views, which find_field has to allow for.
struct Field {
  std::string_view name;
  Apply apply;
  std::array<std::string_view, 2> aliases{};
};

// Joins one reader to one member at compile time, giving functions of the single type Apply that
// the table can hold. Reader is called with the JSON value alone, and its result must be
// assignable to the member. An empty result means success; on failure the reader's message is
// returned and the member keeps its earlier value.
template <auto Member, auto Reader>
std::optional<std::string> apply(const Json& value, WindowConfig& config) {
  auto read = Reader(value);
  if (!read) return std::move(read.error());
  config.*Member = std::move(*read);
  return std::nullopt;
}

// These wrappers bind the inner reader, since json::read_optional takes two arguments and apply
// calls its Reader with one.
Read<std::optional<std::string>> optional_string(const Json& v) { return json::read_optional<std::string>(v, json::read_string); }
Read<std::optional<double>> optional_f64(const Json& v) { return json::read_optional<double>(v, json::read_f64); }
Read<std::optional<bool>> optional_bool(const Json& v) { return json::read_optional<bool>(v, json::read_bool); }
Read<std::optional<runtime::Rgba>> optional_color(const Json& v) { return json::read_optional<runtime::Rgba>(v, read_color); }

// Null leaves the setting unset, which stays distinct from an explicit false. The variant then
// holds either the boolean or a margin, so users must check which one is present.
Read<std::optional<PreventOverflow>> prevent_overflow(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_boolean()) return PreventOverflow(v.get<bool>());
  // A margin takes any numbers: whole pixels, clamped to what 32 bits hold,
  // so a negative or huge margin is corrected rather than refused.
  auto clamp = [](const Json& n) {
    double value = n.get<double>();
    // Written as a negated test so that NaN also becomes 0, as do negative numbers. Both range
    // checks must precede the cast, because converting an out-of-range double to uint32_t is
    // undefined. For example -3 gives 0, 12.9 gives 12 and 5000000000 gives 4294967295.
    if (!(value > 0)) return uint32_t{0};
    if (value >= 4294967295.0) return uint32_t{4294967295u};
    return static_cast<uint32_t>(value);
  };
  // The contains checks come first because operator[] on a const JSON object needs the key to
  // exist. A margin with only one side, or with a side that is not a number, falls through to the
  // error; extra keys are ignored.
  if (v.is_object() && v.contains("width") && v.contains("height") && v["width"].is_number() &&
      v["height"].is_number()) {
    return PreventOverflow(OverflowMargin{clamp(v["width"]), clamp(v["height"])});
  }
  return std::unexpected("data did not match any variant of untagged enum PreventOverflowConfig");
}

// Only the exact word "dark" is dark; any other string is light.
Read<std::optional<runtime::Theme>> theme(const Json& v) {
  if (v.is_null()) return std::nullopt;
  auto text = json::read_string(v);
  if (!text) return std::unexpected(text.error());
  return *text == "dark" ? runtime::Theme::Dark : runtime::Theme::Light;
}

// A string other than the two tested words, including a misspelt or differently capitalised one
// such as "Overlay", gives Visible instead of an error. Only a failed string read is refused,
// unlike in scroll_bar_style.
Read<TitleBarStyle> title_bar_style(const Json& v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(text.error());
  if (*text == "transparent") return TitleBarStyle::Transparent;
  if (*text == "overlay") return TitleBarStyle::Overlay;
  return TitleBarStyle::Visible;
}

// Separates an absent key, reported by name, from a present one of the wrong type, reported by
// read_f64. Callers check that the value is an object first.
Read<double> required_f64(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) return std::unexpected(json::missing_field(name));
  return json::read_f64(*found);
}

// Both coordinates are required once the value is not null. x is read first, so when both are bad
// the message is about x.
Read<std::optional<runtime::LogicalPosition>> logical_position(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "struct LogicalPosition"));
  auto x = required_f64(v, "x");
  if (!x) return std::unexpected(x.error());
  auto y = required_f64(v, "y");
  if (!y) return std::unexpected(y.error());
  return runtime::LogicalPosition{*x, *y};
}

// Only "effects" is required; "state", "radius" and "color" stay unset when absent, and other keys
// are ignored. Null means no effects record at all, whereas {"effects": []} gives a record with an
// empty list. The first bad part ends the read and drops what was gathered.
Read<std::optional<WindowEffects>> window_effects(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "struct WindowEffectsConfig"));
  WindowEffects effects;
  auto list = v.find("effects");
  if (list == v.end()) return std::unexpected(json::missing_field("effects"));
  if (!list->is_array()) return std::unexpected(json::invalid_type(*list, "a sequence"));
  // Names are kept in the order given, repeats included, and are not compared with a list of known
  // effects here. A misspelt name therefore passes this reader.
  for (const auto& item : *list) {
    auto name = json::read_string(item);
    if (!name) return std::unexpected(name.error());
    effects.effects.push_back(std::move(*name));
  }
  if (auto state = v.find("state"); state != v.end()) {
    auto read = optional_string(*state);
    if (!read) return std::unexpected(read.error());
    effects.state = std::move(*read);
  }
  if (auto radius = v.find("radius"); radius != v.end()) {
    auto read = optional_f64(*radius);
    if (!read) return std::unexpected(read.error());
    effects.radius = *read;
  }
  if (auto color = v.find("color"); color != v.end()) {
    auto read = optional_color(*color);
    if (!read) return std::unexpected(read.error());
    effects.color = *read;
  }
  return effects;
}

Read<std::optional<std::string>> proxy_url(const Json& v) {
  auto text = optional_string(v);
  // Returns early for both a read error and an unset value; only then is it valid to dereference
  // twice below.
  if (!text || !*text) return text;
  if (!absolute_url_scheme(**text)) return std::unexpected("relative URL without a base");
  return text;
}

// The words must match exactly, and an unknown one is refused with a message that lists the
// accepted ones. A new enumerator needs both a comparison and an entry in that list.
Read<std::optional<BackgroundThrottling>> background_throttling(const Json& v) {
  if (v.is_null()) return std::nullopt;
  auto text = json::read_string(v);
  if (!text) return std::unexpected(text.error());
  if (*text == "disabled") return BackgroundThrottling::Disabled;
  if (*text == "suspend") return BackgroundThrottling::Suspend;
  if (*text == "throttle") return BackgroundThrottling::Throttle;
  return std::unexpected(json::unknown_variant(*text, {"disabled", "suspend", "throttle"}));
}

// There is no null case because the member is not optional: leaving the key out is how to get the
// default. Unknown words are refused.
Read<ScrollBarStyle> scroll_bar_style(const Json& v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(text.error());
  if (*text == "default") return ScrollBarStyle::Default;
  if (*text == "fluentOverlay") return ScrollBarStyle::FluentOverlay;
  return std::unexpected(json::unknown_variant(*text, {"default", "fluentOverlay"}));
}

Read<std::optional<std::array<uint8_t, 16>>> data_store_identifier(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "an array of length 16"));
  // The length is tested before the elements, so an array of 17 bad values reports its length. It
  // also keeps v[i] in range in the loop below.
  if (v.size() != 16) {
    return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected an array of length 16");
  }
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    // One element that does not read as a byte refuses the whole identifier, so a partly filled
    // array is not returned.
    auto byte = json::read_u8(v[i]);
    if (!byte) return std::unexpected(byte.error());
    bytes[i] = *byte;
  }
  return bytes;
}

using C = WindowConfig;

// Every key of the window record; the first name of a row is canonical.
const std::array kFields = {
    Field{"label", apply<&C::label, json::read_string>},
    Field{"create", apply<&C::create, json::read_bool>},
    Field{"url", apply<&C::url, read_webview_url>},
    Field{"userAgent", apply<&C::user_agent, optional_string>, {"user-agent"}},
    Field{"dragDropEnabled", apply<&C::drag_drop_enabled, json::read_bool>, {"drag-drop-enabled"}},
    Field{"center", apply<&C::center, json::read_bool>},
    Field{"x", apply<&C::x, optional_f64>},
    Field{"y", apply<&C::y, optional_f64>},
    Field{"width", apply<&C::width, json::read_f64>},
    Field{"height", apply<&C::height, json::read_f64>},
    Field{"minWidth", apply<&C::min_width, optional_f64>, {"min-width"}},
    Field{"minHeight", apply<&C::min_height, optional_f64>, {"min-height"}},
    Field{"maxWidth", apply<&C::max_width, optional_f64>, {"max-width"}},
    Field{"maxHeight", apply<&C::max_height, optional_f64>, {"max-height"}},
    Field{"preventOverflow", apply<&C::prevent_overflow, prevent_overflow>, {"prevent-overflow"}},
    Field{"resizable", apply<&C::resizable, json::read_bool>},
    Field{"maximizable", apply<&C::maximizable, json::read_bool>},
    Field{"minimizable", apply<&C::minimizable, json::read_bool>},
    Field{"closable", apply<&C::closable, json::read_bool>},
    Field{"title", apply<&C::title, json::read_string>},
    Field{"fullscreen", apply<&C::fullscreen, json::read_bool>},
    Field{"focus", apply<&C::focus, json::read_bool>},
    Field{"focusable", apply<&C::focusable, json::read_bool>},
    Field{"transparent", apply<&C::transparent, json::read_bool>},
    Field{"maximized", apply<&C::maximized, json::read_bool>},
    Field{"visible", apply<&C::visible, json::read_bool>},
    Field{"decorations", apply<&C::decorations, json::read_bool>},
    Field{"alwaysOnBottom", apply<&C::always_on_bottom, json::read_bool>, {"always-on-bottom"}},
    Field{"alwaysOnTop", apply<&C::always_on_top, json::read_bool>, {"always-on-top"}},
    Field{"visibleOnAllWorkspaces", apply<&C::visible_on_all_workspaces, json::read_bool>,
          {"visible-on-all-workspaces"}},
    Field{"contentProtected", apply<&C::content_protected, json::read_bool>, {"content-protected"}},
    Field{"skipTaskbar", apply<&C::skip_taskbar, json::read_bool>, {"skip-taskbar"}},
    Field{"windowClassname", apply<&C::window_classname, optional_string>},
    Field{"theme", apply<&C::theme, theme>},
    Field{"titleBarStyle", apply<&C::title_bar_style, title_bar_style>, {"title-bar-style"}},
    Field{"trafficLightPosition", apply<&C::traffic_light_position, logical_position>, {"traffic-light-position"}},
    Field{"hiddenTitle", apply<&C::hidden_title, json::read_bool>, {"hidden-title"}},
    Field{"acceptFirstMouse", apply<&C::accept_first_mouse, json::read_bool>, {"accept-first-mouse"}},
    Field{"tabbingIdentifier", apply<&C::tabbing_identifier, optional_string>, {"tabbing-identifier"}},
    Field{"additionalBrowserArgs", apply<&C::additional_browser_args, optional_string>, {"additional-browser-args"}},
    Field{"shadow", apply<&C::shadow, json::read_bool>},
    Field{"windowEffects", apply<&C::window_effects, window_effects>, {"window-effects"}},
    Field{"incognito", apply<&C::incognito, json::read_bool>},
    Field{"parent", apply<&C::parent, optional_string>},
    Field{"proxyUrl", apply<&C::proxy_url, proxy_url>, {"proxy-url"}},
    Field{"zoomHotkeysEnabled", apply<&C::zoom_hotkeys_enabled, json::read_bool>, {"zoom-hotkeys-enabled"}},
    Field{"browserExtensionsEnabled", apply<&C::browser_extensions_enabled, json::read_bool>,
          {"browser-extensions-enabled"}},
    Field{"useHttpsScheme", apply<&C::use_https_scheme, json::read_bool>, {"use-https-scheme"}},
    Field{"devtools", apply<&C::devtools, optional_bool>},
    Field{"backgroundColor", apply<&C::background_color, optional_color>, {"background-color"}},
    Field{"backgroundThrottling", apply<&C::background_throttling, background_throttling>, {"background-throttling"}},
    Field{"javascriptDisabled", apply<&C::javascript_disabled, json::read_bool>, {"javascript-disabled"}},
    Field{"allowLinkPreview", apply<&C::allow_link_preview, json::read_bool>, {"allow-link-preview"}},
    Field{"disableInputAccessoryView", apply<&C::disable_input_accessory_view, json::read_bool>,
          {"disable-input-accessory-view", "disable_input_accessory_view"}},
    Field{"dataDirectory", apply<&C::data_directory, optional_string>, {"data-directory"}},
    Field{"dataStoreIdentifier", apply<&C::data_store_identifier, data_store_identifier>, {"data-store-identifier"}},
    Field{"scrollBarStyle", apply<&C::scroll_bar_style, scroll_bar_style>, {"scroll-bar-style"}},
    Field{"activityName", apply<&C::activity_name, optional_string>, {"activity-name"}},
    Field{"createdByActivityName", apply<&C::created_by_activity_name, optional_string>, {"created-by-activity-name"}},
    Field{"requestedBySceneIdentifier", apply<&C::requested_by_scene_identifier, optional_string>,
          {"requested-by-scene-identifier"}},
    Field{"generalAutofillEnabled", apply<&C::general_autofill_enabled, json::read_bool>, {"general-autofill-enabled"}},
};
// The array's length is deduced from its rows, so a row added or dropped by accident stops the
// build here. Change the number together with the table.
static_assert(kFields.size() == 61, "the window record has 61 keys");

// Compares the key with each row in turn, case-sensitively, and returns a pointer into kFields, or
// null for an unknown key. The pointer stays valid for the life of the program, and
// read_window_config subtracts the table's start from it to get a row number.
const Field* find_field(std::string_view key) {
  for (const auto& field : kFields) {
    // Without the test for an empty key, "" would equal the unused alias slots of the first row
    // and be taken for "label".
    if (field.name == key || (!key.empty() && (field.aliases[0] == key || field.aliases[1] == key))) return &field;
  }
  return nullptr;
}

}  // namespace

// Shares the table with the reader, so a new alias takes effect in both places at once. Handing
// back unknown keys unchanged keeps them apart from one another.
std::string canonical_window_key(std::string_view key) {
  const Field* field = find_field(key);
  return std::string(field ? field->name : key);
}

// Goes over the object twice: first to find keys that share a row, then to read the values. An
// error in either pass returns at once, so the caller gets a complete record or a message.
std::expected<WindowConfig, std::string> read_window_config(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct WindowConfig"));
  // A field under two of its names is refused before any value is read, so
  // the message does not depend on which name sorts first.
  std::bitset<kFields.size()> seen;
  for (const auto& [key, item] : value.items()) {
    const Field* field = find_field(key);
    if (!field) continue;  // unknown keys are ignored
    // The distance from the table's start is the row number. "minWidth" and "min-width" both give
    // row 10, so the second one finds its bit set and is reported as "minWidth".
    size_t index = static_cast<size_t>(field - kFields.data());
    if (seen.test(index)) return std::unexpected(json::duplicate_field(field->name));
    seen.set(index);
  }
  // Starts from the defaults in the header; a key absent from the JSON leaves its member at that
  // default.
  WindowConfig config;
  for (const auto& [key, item] : value.items()) {
    const Field* field = find_field(key);
    if (!field) continue;
    // Stops at the first bad value. nlohmann::json keeps object keys sorted, so with both "width"
    // and "height" wrong, the message is about "height", whatever their order in the text.
    if (auto error = field->apply(item, config)) return std::unexpected(std::move(*error));
  }
  return config;
}

// Works on text because duplicates of the same key are already lost in a parsed object.
// canonical_window_key is passed along so that "min-width" and "minWidth" can be recognised as one
// key. A document that is not an object is refused by read_window_config.
std::expected<WindowConfig, std::string> read_window_config_text(std::string_view json_text) {
  auto document = json::parse_text(json_text, canonical_window_key);
  if (!document) return std::unexpected(document.error());
  return read_window_config(*document);
}

}  // namespace veloro::config
