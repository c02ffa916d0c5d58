// The image argument's forms, tried in order, and the icon check made before
// anything reaches GTK.
#include <gtest/gtest.h>

#include "plugins/image/image.hpp"

namespace veloro::test {
namespace {

using namespace plugins::image;
using nlohmann::json;

// Tests three alternatives by name and lets the rest fall through to "rgba", so a new alternative
// in the variant would be reported as rgba until it gets a branch here.
const char* form_of(const ImageArgument& argument) {
  if (std::holds_alternative<PathForm>(argument)) return "path";
  if (std::holds_alternative<BytesForm>(argument)) return "bytes";
  if (std::holds_alternative<ResourceForm>(argument)) return "resource";
  return "rgba";
}

TEST(ImageArgument, FormsAreTriedInOrder) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"("/usr/share/icons/a.png")", "path"},
      {R"("42")", "path"},  // a string is a path even when it reads like a number
      {R"([137, 80, 78, 71])", "bytes"},
      {R"([])", "bytes"},
      {R"(42)", "resource"},
      {R"(4294967295)", "resource"},
      {R"({"rgba": [1, 2, 3, 4], "width": 1, "height": 1})", "rgba"},
      {R"({"rgba": [], "width": 0, "height": 0, "extra": true})", "rgba"},
  };
  for (const auto& [text, form] : cases) {
    auto read = read_image_argument(json::parse(text));
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_STREQ(form_of(*read), form) << text;
  }
  // The refused values sit just past a limit: 256 and 300 exceed a byte, 4294967296 is one more
  // than a u32 holds, and one object lacks its height. Since each form is tried before giving up,
  // they all end in the same message.
  for (const char* text : {R"([1, 256])", R"([-1])", R"(-1)", R"(1.5)", R"(4294967296)", R"(null)", R"(true)",
                           R"({"rgba": [1], "width": 1})", R"({"rgba": [300], "width": 1, "height": 1})",
                           R"({"rgba": "AAAA", "width": 1, "height": 1})"}) {
    auto read = read_image_argument(json::parse(text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), "data did not match any variant of untagged enum JsImage") << text;
  }
}

TEST(ImageArgument, IconsMustFillTheirSize) {
  struct Case {
    size_t bytes;
    uint32_t width, height;
    bool accepted;
  };
  // A size needs width x height x 4 bytes, so 2 x 2 takes 16: 20 passes and 15 does not. Zero on
  // either side is refused whatever the byte count. The last case guards the multiplication: in
  // 32-bit arithmetic 4294967295 x 4294967295 x 4 wraps round to 4, exactly the bytes supplied, so
  // a check done in 32 bits would accept it.
  for (const auto& c : std::vector<Case>{{16, 2, 2, true},
                                         {20, 2, 2, true},  // spare bytes are left unread
                                         {15, 2, 2, false},
                                         {0, 0, 0, false},
                                         {4, 0, 1, false},
                                         {4, 1, 0, false},
                                         {4, 1, 1, true},
                                         {4, 4294967295u, 4294967295u, false}}) {
    Image image(std::vector<uint8_t>(c.bytes, 0x7f), c.width, c.height);
    auto icon = as_icon(image);
    EXPECT_EQ(icon.has_value(), c.accepted) << c.bytes << " bytes for " << c.width << " x " << c.height;
    if (!icon) {
      EXPECT_TRUE(icon.error().message().starts_with("invalid icon: ")) << icon.error().message();
    }
  }
}

}  // namespace
}  // namespace veloro::test
