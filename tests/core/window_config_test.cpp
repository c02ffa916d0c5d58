// The window record reader: defaults, aliases, repeated keys, the untagged
// URL rule, the lenient theme and title-bar words, colours and type errors.
#include <gtest/gtest.h>

#include "core/config/window_config.hpp"

namespace veloro::config {
namespace {

using runtime::Rgba;

// Reads a record that is expected to be valid. A failure is recorded with the text and the
// reader's message but does not stop the test, because a function that returns a value cannot use
// `ASSERT_TRUE`. The caller then gets a default `WindowConfig`, so when this expectation fails,
// the field mismatches reported after it are only a consequence.
WindowConfig read_ok(std::string_view text) {
  auto config = read_window_config_text(text);
  EXPECT_TRUE(config.has_value()) << text << ": " << (config ? "" : config.error());
  return config.value_or(WindowConfig{});
}

// Pins the value each listed field takes when its key is absent. Other tests lean on these values:
// they pick inputs that differ from them, so changing a default here can leave another test unable
// to notice a key that was skipped.
TEST(WindowConfigTest, EmptyRecordTakesEveryDefault) {
  WindowConfig config = read_ok("{}");
  EXPECT_EQ(config.label, "main");
  EXPECT_TRUE(config.create);
  // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
  // braces, so without them `EXPECT_EQ` would see three arguments. The same wrapping appears
  // around the `Rgba`, `LogicalPosition` and vector values below.
  EXPECT_EQ(config.url, (WebviewUrl{WebviewUrl::Kind::App, "index.html"}));
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.height, 600);
  EXPECT_EQ(config.title, "Veloro App");
  EXPECT_FALSE(config.center);
  EXPECT_FALSE(config.x || config.y || config.min_width || config.min_height || config.max_width || config.max_height);
  EXPECT_FALSE(config.prevent_overflow);
  // These flags start out true. They share one expectation, so a failure tells that some flag is
  // off but not which one; a new flag that defaults to true belongs in this chain, one that
  // defaults to false in the next.
  EXPECT_TRUE(config.drag_drop_enabled && config.resizable && config.maximizable && config.minimizable &&
              config.closable && config.focus && config.focusable && config.visible && config.decorations &&
              config.shadow && config.allow_link_preview && config.general_autofill_enabled);
  EXPECT_FALSE(config.fullscreen || config.transparent || config.maximized || config.always_on_bottom ||
               config.always_on_top || config.visible_on_all_workspaces || config.content_protected ||
               config.skip_taskbar || config.hidden_title || config.accept_first_mouse || config.incognito ||
               config.zoom_hotkeys_enabled || config.browser_extensions_enabled || config.use_https_scheme ||
               config.javascript_disabled || config.disable_input_accessory_view);
  EXPECT_EQ(config.title_bar_style, TitleBarStyle::Visible);
  EXPECT_EQ(config.scroll_bar_style, ScrollBarStyle::Default);
  // Asks whether a value is present, not what it is. For a string such as `user_agent`, unset is a
  // different state from an empty string, and an absent key must leave it unset.
  EXPECT_FALSE(config.theme || config.devtools || config.background_color || config.background_throttling ||
               config.data_store_identifier || config.window_effects || config.traffic_light_position ||
               config.user_agent || config.proxy_url || config.parent || config.data_directory);
}

// The checked values differ from those of an empty record, so a key that was not picked up would
// show: 1280 by 820 against 800 by 600, centred against not centred, and an `External` address
// against the `App` page `index.html`.
TEST(WindowConfigTest, ReadsOrbiloMainWindow) {
  WindowConfig config = read_ok(R"({"label": "main", "url": "https://app.orbilo.fr/", "title": "Orbilo",
      "width": 1280, "height": 820, "minWidth": 900, "minHeight": 600, "center": true})");
  EXPECT_EQ(config.url, (WebviewUrl{WebviewUrl::Kind::External, "https://app.orbilo.fr/"}));
  EXPECT_EQ(config.title, "Orbilo");
  EXPECT_EQ(config.width, 1280);
  EXPECT_EQ(config.height, 820);
  EXPECT_EQ(config.min_width, 900);
  EXPECT_EQ(config.min_height, 600);
  EXPECT_TRUE(config.center);
}

// The ignored keys carry values that would be refused if they matched a field: `Label` holds a
// number where `label` wants a string, and `minwidth` holds a string where `minWidth` wants a
// number. A successful read therefore shows that key matching is case-sensitive and that the
// values of unknown keys are not checked.
TEST(WindowConfigTest, UnknownKeysAreIgnored) {
  WindowConfig config = read_ok(R"({"label": "side", "Label": 3, "colour": [1], "minwidth": "x"})");
  EXPECT_EQ(config.label, "side");
  EXPECT_FALSE(config.min_width);
}

// Every kebab-case (and snake-case) alias with its canonical key.
const std::pair<const char*, const char*> kAliases[] = {
    {"user-agent", "userAgent"},
    {"drag-drop-enabled", "dragDropEnabled"},
    {"min-width", "minWidth"},
    {"min-height", "minHeight"},
    {"max-width", "maxWidth"},
    {"max-height", "maxHeight"},
    {"prevent-overflow", "preventOverflow"},
    {"always-on-bottom", "alwaysOnBottom"},
    {"always-on-top", "alwaysOnTop"},
    {"visible-on-all-workspaces", "visibleOnAllWorkspaces"},
    {"content-protected", "contentProtected"},
    {"skip-taskbar", "skipTaskbar"},
    {"title-bar-style", "titleBarStyle"},
    {"traffic-light-position", "trafficLightPosition"},
    {"hidden-title", "hiddenTitle"},
    {"accept-first-mouse", "acceptFirstMouse"},
    {"tabbing-identifier", "tabbingIdentifier"},
    {"additional-browser-args", "additionalBrowserArgs"},
    {"window-effects", "windowEffects"},
    {"proxy-url", "proxyUrl"},
    {"zoom-hotkeys-enabled", "zoomHotkeysEnabled"},
    {"browser-extensions-enabled", "browserExtensionsEnabled"},
    {"use-https-scheme", "useHttpsScheme"},
    {"background-color", "backgroundColor"},
    {"background-throttling", "backgroundThrottling"},
    {"javascript-disabled", "javascriptDisabled"},
    {"allow-link-preview", "allowLinkPreview"},
    {"disable-input-accessory-view", "disableInputAccessoryView"},
    {"disable_input_accessory_view", "disableInputAccessoryView"},
    {"data-directory", "dataDirectory"},
    {"data-store-identifier", "dataStoreIdentifier"},
    {"scroll-bar-style", "scrollBarStyle"},
    {"activity-name", "activityName"},
    {"created-by-activity-name", "createdByActivityName"},
    {"requested-by-scene-identifier", "requestedBySceneIdentifier"},
    {"general-autofill-enabled", "generalAutofillEnabled"},
};

TEST(WindowConfigTest, EveryAliasNamesItsField) {
  for (auto [alias, canonical] : kAliases) {
    // Adds the alias to every failure message inside this iteration; without it a failing
    // comparison would not tell which row of the table it came from.
    SCOPED_TRACE(alias);
    EXPECT_EQ(canonical_window_key(alias), canonical);
    // An object fits no key of the record, so both names report the same reader's complaint.
    auto by_alias = read_window_config(nlohmann::json{{alias, nlohmann::json::object()}});
    // The inner pair begins with a string, so nlohmann builds an object with one key from these
    // braces rather than a nested array.
    auto by_name = read_window_config(nlohmann::json{{canonical, nlohmann::json::object()}});
    // Both results must hold an error before `error()` is read below. An `ASSERT` leaves the whole
    // test, so the first alias that fails here also ends the check of the rows after it.
    ASSERT_FALSE(by_alias.has_value());
    ASSERT_FALSE(by_name.has_value());
    EXPECT_EQ(by_alias.error(), by_name.error());
    // Both names at once are one field given twice.
    auto both = read_window_config(nlohmann::json{{alias, nullptr}, {canonical, nullptr}});
    ASSERT_FALSE(both.has_value());
    // The message names the canonical key whichever spelling was given. Null is refused on its own
    // by a plain flag such as `resizable`, yet the expected complaint is about the repeat, so a
    // repeated field has to be reported ahead of any trouble with its value.
    EXPECT_EQ(both.error(), std::string("duplicate field `") + canonical + "`");
  }
  // A key that is not an alias comes back unchanged, which lets a caller pass every key through
  // this function without first checking whether it is known.
  EXPECT_EQ(canonical_window_key("somethingElse"), "somethingElse");
}

TEST(WindowConfigTest, AliasesSetTheirFields) {
  // Goes from alias to stored value, where the table test above compares only names and errors.
  // The values again differ from the defaults: `general-autofill-enabled` is given as false
  // because it starts out true.
  WindowConfig config = read_ok(R"({"min-width": 10, "max-height": 20, "always-on-top": true,
      "skip-taskbar": true, "title-bar-style": "transparent", "user-agent": "Agent/1",
      "disable_input_accessory_view": true, "general-autofill-enabled": false, "background-color": "#000",
      "data-store-identifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})");
  EXPECT_EQ(config.min_width, 10);
  EXPECT_EQ(config.max_height, 20);
  EXPECT_TRUE(config.always_on_top);
  EXPECT_TRUE(config.skip_taskbar);
  EXPECT_EQ(config.title_bar_style, TitleBarStyle::Transparent);
  EXPECT_EQ(config.user_agent, "Agent/1");
  EXPECT_TRUE(config.disable_input_accessory_view);
  EXPECT_FALSE(config.general_autofill_enabled);
  // Three digits are doubled, so `#000` is read as `000000`, and the missing alpha becomes 255,
  // fully opaque.
  EXPECT_EQ(config.background_color, (Rgba{0, 0, 0, 255}));
  // Has to stop the test when unset, since the next line dereferences the value.
  ASSERT_TRUE(config.data_store_identifier);
  // Looks at the last of the 16 entries, which holds 255, the largest value a byte can take; 256
  // in the same place is refused further down.
  EXPECT_EQ((*config.data_store_identifier)[15], 255);
}

TEST(WindowConfigTest, RemainingFieldsAreRead) {
  // Covers the nested and less common fields in one record. Coordinates may be negative and
  // fractional, the effects' colour follows the same forms as `backgroundColor`, and `userAgent`
  // is given as null to show that an optional field accepts it.
  WindowConfig config = read_ok(R"({"x": -10.5, "y": 20, "windowClassname": "orbilo", "parent": "main",
      "proxyUrl": "socks5://127.0.0.1:1080", "devtools": true, "backgroundThrottling": "suspend",
      "scrollBarStyle": "fluentOverlay", "trafficLightPosition": {"x": 1, "y": 2.5},
      "windowEffects": {"effects": ["blur", "mica"], "state": "active", "radius": 4, "color": [1, 2, 3]},
      "dataDirectory": "profiles/a", "tabbingIdentifier": "tabs", "additionalBrowserArgs": "--x",
      "activityName": "a", "createdByActivityName": "b", "requestedBySceneIdentifier": "c", "userAgent": null})");
  EXPECT_EQ(config.x, -10.5);
  EXPECT_EQ(config.y, 20);
  EXPECT_EQ(config.window_classname, "orbilo");
  EXPECT_EQ(config.parent, "main");
  EXPECT_EQ(config.proxy_url, "socks5://127.0.0.1:1080");
  EXPECT_EQ(config.devtools, true);
  EXPECT_EQ(config.background_throttling, BackgroundThrottling::Suspend);
  EXPECT_EQ(config.scroll_bar_style, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(config.traffic_light_position, (runtime::LogicalPosition{1, 2.5}));
  ASSERT_TRUE(config.window_effects);
  EXPECT_EQ(config.window_effects->effects, (std::vector<std::string>{"blur", "mica"}));
  EXPECT_EQ(config.window_effects->state, "active");
  EXPECT_EQ(config.window_effects->radius, 4);
  EXPECT_EQ(config.window_effects->color, (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(config.data_directory, "profiles/a");
  EXPECT_EQ(config.requested_by_scene_identifier, "c");
  // An explicit null leaves the field unset, just as a missing key does.
  EXPECT_FALSE(config.user_agent);
}

TEST(WindowConfigTest, UrlKinds) {
  struct Case {
    const char* url;
    WebviewUrl::Kind kind;
  };
  // A string with an http or https scheme and a host is `External`, one with another scheme is
  // `CustomProtocol`, and whatever does not parse as an address is an `App` path, including the
  // empty string. No string in the table is refused.
  const Case cases[] = {
      {"https://app.orbilo.fr/", WebviewUrl::Kind::External},
      {"http://localhost:1420", WebviewUrl::Kind::External},
      {"HTTPS://App.Orbilo.fr/path?q=1#f", WebviewUrl::Kind::External},
      {"veloro://localhost", WebviewUrl::Kind::CustomProtocol},
      {"about:blank", WebviewUrl::Kind::CustomProtocol},
      {"data:text/html,<p>hi</p>", WebviewUrl::Kind::CustomProtocol},
      {"index.html", WebviewUrl::Kind::App},
      {"/settings/page.html", WebviewUrl::Kind::App},
      {"../other.html", WebviewUrl::Kind::App},
      {"", WebviewUrl::Kind::App},
      {"http://", WebviewUrl::Kind::App},  // no host: not an address
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = read_webview_url(nlohmann::json(c.url));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->kind, c.kind);
    EXPECT_EQ(url->value, c.url);
  }
  // Only a string is accepted. An address wrapped in an array is not unwrapped, and null is an
  // error here, unlike for the optional fields.
  for (const auto& other : {nlohmann::json(5), nlohmann::json(nullptr), nlohmann::json::object(),
                            nlohmann::json::array({"https://x/"}), nlohmann::json(true)}) {
    auto url = read_webview_url(other);
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error(), "data did not match any variant of untagged enum WebviewUrl");
  }
}

TEST(WindowConfigTest, ThemeAndTitleBarWordsAreExact) {
  // Only the exact word `dark` selects the dark theme; any other string, `Dark` included, falls
  // back to light, and null leaves the theme unset. The title bar works the same way with
  // `Visible` as its fallback, whereas unknown words for `scrollBarStyle` and
  // `backgroundThrottling` are refused.
  EXPECT_EQ(read_ok(R"({"theme": "dark"})").theme, runtime::Theme::Dark);
  EXPECT_EQ(read_ok(R"({"theme": "Dark"})").theme, runtime::Theme::Light);
  EXPECT_EQ(read_ok(R"({"theme": "light"})").theme, runtime::Theme::Light);
  EXPECT_EQ(read_ok(R"({"theme": "anything"})").theme, runtime::Theme::Light);
  EXPECT_FALSE(read_ok(R"({"theme": null})").theme);

  EXPECT_EQ(read_ok(R"({"titleBarStyle": "overlay"})").title_bar_style, TitleBarStyle::Overlay);
  EXPECT_EQ(read_ok(R"({"titleBarStyle": "Overlay"})").title_bar_style, TitleBarStyle::Visible);
  EXPECT_EQ(read_ok(R"({"titleBarStyle": "transparent"})").title_bar_style, TitleBarStyle::Transparent);
  EXPECT_EQ(read_ok(R"({"titleBarStyle": "visible"})").title_bar_style, TitleBarStyle::Visible);
  EXPECT_EQ(read_ok(R"({"titleBarStyle": "hidden"})").title_bar_style, TitleBarStyle::Visible);
}

TEST(WindowConfigTest, PreventOverflowForms) {
  EXPECT_EQ(read_ok(R"({"preventOverflow": true})").prevent_overflow, PreventOverflow(true));
  // False is a stored value, distinct from the unset state that null gives a few lines down.
  EXPECT_EQ(read_ok(R"({"preventOverflow": false})").prevent_overflow, PreventOverflow(false));
  auto margin = read_ok(R"({"prevent-overflow": {"width": 10, "height": 20}})").prevent_overflow;
  // The order matters: presence is tested before the dereference, and the alternative before
  // `std::get`, which throws when the variant holds the boolean instead.
  ASSERT_TRUE(margin && std::holds_alternative<OverflowMargin>(*margin));
  EXPECT_EQ(std::get<OverflowMargin>(*margin).width, 10u);
  EXPECT_EQ(std::get<OverflowMargin>(*margin).height, 20u);
  EXPECT_FALSE(read_ok(R"({"preventOverflow": null})").prevent_overflow);

  // Margins are whole pixels clamped to 32 bits, not refused.
  struct Clamp {
    const char* json;
    uint32_t width, height;
  };
  // Negative sizes become 0, fractions are cut off rather than rounded (10.9 gives 10, -0.5 gives
  // 0), and 1e12 stops at 4294967295, the largest 32-bit value, which itself passes unchanged.
  for (const auto& [json, width, height] : std::vector<Clamp>{
           {R"({"preventOverflow": {"width": -1, "height": 2}})", 0, 2},
           {R"({"preventOverflow": {"width": 10.9, "height": -0.5}})", 10, 0},
           {R"({"preventOverflow": {"width": 1e12, "height": 4294967295}})", 4294967295u, 4294967295u},
       }) {
    auto clamped = read_ok(json).prevent_overflow;
    ASSERT_TRUE(clamped && std::holds_alternative<OverflowMargin>(*clamped)) << json;
    EXPECT_EQ(std::get<OverflowMargin>(*clamped).width, width) << json;
    EXPECT_EQ(std::get<OverflowMargin>(*clamped).height, height) << json;
  }
}

TEST(WindowConfigTest, ColourForms) {
  struct Case {
    const char* json;
    Rgba color;
  };
  // Surrounding spaces and any leading `#` signs are dropped before the digits are counted, so `
  // ##abc ` is read as `abc` and doubled to `aabbcc`. Without an alpha the colour is opaque, but
  // an explicit alpha of 0 is kept. Unknown keys in the object form are ignored.
  const Case cases[] = {
      {R"("#fff")", {255, 255, 255, 255}},
      {R"("#6c5ce7")", {0x6c, 0x5c, 0xe7, 255}},
      {R"("#6C5CE780")", {0x6c, 0x5c, 0xe7, 0x80}},
      {R"("  ##abc ")", {0xaa, 0xbb, 0xcc, 255}},
      {R"("102030")", {0x10, 0x20, 0x30, 255}},
      {R"([1, 2, 3])", {1, 2, 3, 255}},
      {R"([1, 2, 3, 4])", {1, 2, 3, 4}},
      {R"({"red": 1, "green": 2, "blue": 3})", {1, 2, 3, 255}},
      {R"({"red": 1, "green": 2, "blue": 3, "alpha": 0, "extra": true})", {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto color = read_color(nlohmann::json::parse(c.json));
    ASSERT_TRUE(color.has_value()) << color.error();
    EXPECT_EQ(*color, c.color);
  }
}

TEST(WindowConfigTest, ColourErrors) {
  const std::string length =
      "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff";
  const std::string no_variant = "data did not match any variant of untagged enum InnerColor";
  // A string fails first on its length, then on its digits. `ééé` passes the length check, being
  // three characters or six UTF-8 bytes, and fails as digits. `#+f+f+f` guards against number
  // parsing that accepts a sign and would take `+f` as 15. Arrays need three or four whole numbers
  // from 0 to 255, and a bad alpha spoils the whole object instead of being dropped.
  const std::pair<const char*, std::string> cases[] = {
      {R"("#12345")", length},
      {R"("")", length},
      {R"("#ffff")", length},
      {R"("#ggg")", "invalid digit found in string"},
      {R"("#+f+f+f")", "invalid digit found in string"},
      {R"("ééé")", "invalid digit found in string"},
      {R"([1, 2])", no_variant},
      {R"([1, 2, 3, 4, 5])", no_variant},
      {R"([1, 2, 256])", no_variant},
      {R"([1, 2, -1])", no_variant},
      {R"([1, 2, 3.5])", no_variant},
      {R"({"red": 1, "green": 2})", no_variant},
      {R"({"red": 1, "green": 2, "blue": 3, "alpha": 300})", no_variant},
      {R"(true)", no_variant},
      {R"(7)", no_variant},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    auto color = read_color(nlohmann::json::parse(json));
    ASSERT_FALSE(color.has_value());
    EXPECT_EQ(color.error(), message);
  }
}

TEST(WindowConfigTest, RefusedRecords) {
  // Messages are compared in full, so their wording is part of the contract. Repeats are refused
  // in either order, with the same spelling twice, and even with equal values. Number kinds stay
  // apart: `2.0` is reported as floating point, not as an integer. Errors from nested readers,
  // such as the colour's, come through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"minWidth": 1, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"min-width": 1, "minWidth": 2})", "duplicate field `minWidth`"},
      {R"({"minWidth": 1, "minWidth": 2})", "duplicate field `minWidth`"},
      {R"({"min-width": 1, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"label": "a", "label": "a"})", "duplicate field `label`"},
      {R"({"disable-input-accessory-view": true, "disable_input_accessory_view": true})",
       "duplicate field `disableInputAccessoryView`"},
      {R"({"url": 5})", "data did not match any variant of untagged enum WebviewUrl"},
      {R"({"url": null})", "data did not match any variant of untagged enum WebviewUrl"},
      {R"({"resizable": "x"})", R"(invalid type: string "x", expected a boolean)"},
      {R"({"resizable": null})", "invalid type: null, expected a boolean"},
      {R"({"center": {}})", "invalid type: map, expected a boolean"},
      {R"({"devtools": []})", "invalid type: sequence, expected a boolean"},
      {R"({"width": "wide"})", R"(invalid type: string "wide", expected f64)"},
      {R"({"height": null})", "invalid type: null, expected f64"},
      {R"({"x": true})", "invalid type: boolean `true`, expected f64"},
      {R"({"title": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"label": 1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"label": 2.0})", "invalid type: floating point `2.0`, expected a string"},
      {R"({"theme": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"titleBarStyle": false})", "invalid type: boolean `false`, expected a string"},
      {R"({"preventOverflow": "yes"})", "data did not match any variant of untagged enum PreventOverflowConfig"},
      {R"({"preventOverflow": {"width": "1", "height": 2}})",
       "data did not match any variant of untagged enum PreventOverflowConfig"},
      {R"({"preventOverflow": {"width": 1}})", "data did not match any variant of untagged enum PreventOverflowConfig"},
      {R"({"backgroundColor": "#12345"})",
       "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff"},
      {R"({"backgroundColor": [1, 2]})", "data did not match any variant of untagged enum InnerColor"},
      {R"({"backgroundThrottling": "never"})",
       "unknown variant `never`, expected one of `disabled`, `suspend`, `throttle`"},
      {R"({"scrollBarStyle": "thin"})", "unknown variant `thin`, expected `default` or `fluentOverlay`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})", "invalid length 3, expected an array of length 16"},
      {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"trafficLightPosition": {"x": 1}})", "missing field `y`"},
      {R"({"trafficLightPosition": [1, 2]})", "invalid type: sequence, expected struct LogicalPosition"},
      {R"({"windowEffects": {}})", "missing field `effects`"},
      {R"({"proxyUrl": "/proxy"})", "relative URL without a base"},
      {R"([1])", "invalid type: sequence, expected struct WindowConfig"},
      {R"("main")", R"(invalid type: string "main", expected struct WindowConfig)"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    // Has to start from text: a parsed `nlohmann::json` object holds each key once, so the second
    // `minWidth` would already be gone before `read_window_config` could see it.
    auto config = read_window_config_text(json);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error(), message);
  }
}

TEST(WindowConfigTest, MalformedTextGivesTheParserMessage) {
  auto config = read_window_config_text("{\"label\": ");
  ASSERT_FALSE(config.has_value());
  // The input is ten characters long, so the parser meets the end at column 11. Only the start of
  // the message is pinned, and it must begin without the bracketed exception tag that nlohmann
  // puts in front of its own text.
  EXPECT_TRUE(config.error().starts_with("parse error at line 1, column 11")) << config.error();
}

}  // namespace
}  // namespace veloro::config
