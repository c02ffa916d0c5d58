// The JSON shapes window commands accept, with the messages a page gets for
// shapes they refuse. Colours share the configuration's reader and its tests.
#include <gtest/gtest.h>

#include "plugins/window/window_values.hpp"

namespace veloro::test {
namespace {

using namespace plugins::window;
using namespace runtime;
using nlohmann::json;

// An accepted value becomes a fixed text, so a shape that should have been refused shows up as a
// plain mismatch against the expected message, and `error()` is called only on a failed read.
template <class T>
std::string error_of(const Read<T>& read) {
  return read ? std::string("(accepted)") : read.error();
}

TEST(WindowValues, SizesAndPositionsAreTaggedObjectsOrPairs) {
  struct Case {
    const char* text;
    std::variant<Size, Position, std::string> expected;  // a string is the refusal
    // Picks the reader. A refusal is only a string and can't tell which one it belongs to, so rows
    // for positions must set this even when they expect an error.
    bool position = false;
  };
  // Pairs list their numbers in field order, so `[800, 600]` is width 800, height 600. Logical
  // values may have fractions, while physical ones are whole: sizes unsigned, positions signed.
  // That is why -1 is refused as a width but -10 is a fine x, and why 3000000000, above the i32
  // limit of 2147483647, is refused as an x.
  const std::vector<Case> cases = {
      {R"({"Logical": {"width": 640.5, "height": 480}})", Size(LogicalSize{640.5, 480})},
      {R"({"Physical": {"width": 800, "height": 600}})", Size(PhysicalSize{800, 600})},
      {R"({"Physical": [800, 600]})", Size(PhysicalSize{800, 600})},
      {R"({"Logical": [1.5, 2]})", Size(LogicalSize{1.5, 2})},
      {R"({"Physical": {"width": -1, "height": 600}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Physical": {"width": 1.5, "height": 600}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"Physical": {"width": 800}})", "missing field `height`"},
      {R"({"Physical": [800]})", "invalid length 1, expected struct PhysicalSize with 2 elements"},
      {R"({"Device": {"width": 1, "height": 1}})", "unknown variant `Device`, expected `Physical` or `Logical`"},
      {R"({"width": 1, "height": 1})", "invalid type: map, expected enum Size"},
      {R"("big")", R"(invalid type: string "big", expected enum Size)"},
      {R"({"Logical": {"x": 10, "y": -20.5}})", Position(LogicalPosition{10, -20.5}), true},
      {R"({"Physical": {"x": -10, "y": 20}})", Position(PhysicalPosition{-10, 20}), true},
      {R"({"Physical": [-10, 20]})", Position(PhysicalPosition{-10, 20}), true},
      {R"({"Physical": {"x": 3000000000, "y": 0}})", "invalid value: integer `3000000000`, expected i32", true},
  };
  for (const auto& c : cases) {
    json value = json::parse(c.text);
    if (c.position) {
      auto read = read_position(value);
      if (auto* refusal = std::get_if<std::string>(&c.expected)) {
        EXPECT_EQ(error_of(read), *refusal) << c.text;
      } else {
        // Must hold before `*read` is used; a failure ends the whole test, so the rows after it
        // don't run.
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, std::get<Position>(c.expected)) << c.text;
      }
    } else {
      auto read = read_size(value);
      if (auto* refusal = std::get_if<std::string>(&c.expected)) {
        EXPECT_EQ(error_of(read), *refusal) << c.text;
      } else {
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, std::get<Size>(c.expected)) << c.text;
      }
    }
  }
}

TEST(WindowValues, SizeConstraintsTakePixelValues) {
  // Each constraint carries its own unit tag, so one object may mix physical and logical limits.
  auto read = read_size_constraints(json::parse(R"({"minWidth": {"Physical": 300}, "maxHeight": {"Logical": 700.5}})"));
  ASSERT_TRUE(read) << read.error();
  // The argument's type selects the unit: uint32_t matches `Physical`, and the double below
  // matches `Logical`.
  EXPECT_EQ(read->min_width, PixelUnit(uint32_t{300}));
  EXPECT_EQ(read->max_height, PixelUnit(700.5));
  // Keys left out of the object are no error and stay empty.
  EXPECT_FALSE(read->min_height);
  EXPECT_FALSE(read->max_width);
  // A bare number has no unit tag, so it is refused and not taken as either unit.
  EXPECT_EQ(error_of(read_size_constraints(json::parse(R"({"minWidth": 300})"))),
            "invalid type: integer `300`, expected enum PixelUnit");
}

TEST(WindowValues, CursorIconsIgnoreCaseAndFallBackToDefault) {
  // Names that match no icon, such as "pointer" or the empty string, are read successfully as
  // Default, so no string in this table gives an error.
  const std::vector<std::pair<const char*, CursorIcon>> cases = {
      {"notallowed", CursorIcon::NotAllowed}, {"NotAllowed", CursorIcon::NotAllowed},
      {"NOTALLOWED", CursorIcon::NotAllowed}, {"nOtAlLoWeD", CursorIcon::NotAllowed},
      {"hand", CursorIcon::Hand},             {"rowresize", CursorIcon::RowResize},
      {"NwseResize", CursorIcon::NwseResize}, {"default", CursorIcon::Default},
      {"pointer", CursorIcon::Default},       {"", CursorIcon::Default},
  };
  for (const auto& [name, icon] : cases) {
    auto read = read_cursor_icon(json(name));
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(*read, icon) << name;
  }
  // Only the wrong JSON type is refused; the fallback covers unknown strings, not numbers.
  EXPECT_EQ(error_of(read_cursor_icon(json(3))), "invalid type: integer `3`, expected a string");
}

TEST(WindowValues, NamedValues) {
  EXPECT_EQ(read_theme(json("dark")).value(), Theme::Dark);
  EXPECT_EQ(read_theme(json("light")).value(), Theme::Light);
  // Unlike cursor icons, theme names must match in case, and an unknown one is an error.
  EXPECT_EQ(error_of(read_theme(json("Dark"))), "unknown variant `Dark`, expected `light` or `dark`");

  EXPECT_EQ(read_resize_direction(json("SouthWest")).value(), ResizeDirection::SouthWest);
  EXPECT_EQ(error_of(read_resize_direction(json("Up"))),
            "unknown variant `Up`, expected one of `East`, `North`, `NorthEast`, `NorthWest`, `South`, `SouthEast`, "
            "`SouthWest`, `West`");

  EXPECT_EQ(read_attention(json::parse(R"({"type": "Informational"})")).value(), UserAttentionType::Informational);
  EXPECT_EQ(error_of(read_attention(json::parse(R"({})"))), "missing field `type`");

  auto progress = read_progress(json::parse(R"({"status": "paused", "progress": 40})"));
  ASSERT_TRUE(progress) << progress.error();
  EXPECT_EQ(progress->state, ProgressState::Paused);
  EXPECT_EQ(progress->progress, 40u);
  // Both fields are optional: an empty object is accepted and leaves them unset, which differs
  // from a progress of 0.
  auto empty = read_progress(json::parse(R"({})"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->state);
  EXPECT_FALSE(empty->progress);
  EXPECT_EQ(error_of(read_progress(json::parse(R"({"progress": -1})"))), "invalid value: integer `-1`, expected u64");

  // The style comes back as the string itself, once it is known to be one of the three listed in
  // the refusal below.
  EXPECT_EQ(read_title_bar_style(json("overlay")).value(), "overlay");
  EXPECT_EQ(error_of(read_title_bar_style(json("hidden"))),
            "unknown variant `hidden`, expected one of `visible`, `transparent`, `overlay`");

  // Checks acceptance only; the values read are not compared.
  EXPECT_TRUE(read_effects(json::parse(R"({"effects": ["mica", "blur"], "state": "active", "radius": 4, "color": "#000"})")));
  // 34 is the length of the expected prefix, trailing space included, so the list of effect names
  // after it can change without breaking this check.
  EXPECT_EQ(error_of(read_effects(json::parse(R"({"effects": ["glass"]})"))).substr(0, 34),
            "unknown variant `glass`, expected ");
  // `effects` is required, so the empty object that `read_progress` accepts is refused here.
  EXPECT_EQ(error_of(read_effects(json::parse(R"({})"))), "missing field `effects`");
}

}  // namespace
}  // namespace veloro::test
