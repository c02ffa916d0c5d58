// Accelerator strings and item labels as the menu layer reads them.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "runtime/menu/accelerator.hpp"
#include "runtime/menu/menu_label.hpp"

namespace veloro::runtime::menu {
namespace {

constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kShift = GDK_SHIFT_MASK;
constexpr auto kAlt = GDK_MOD1_MASK;
constexpr auto kSuper = GDK_SUPER_MASK;

// Case and surrounding spaces do not matter, and repeated modifiers collapse:
// "Cmd+Command+Super+A" gives Super once. "CmdOrCtrl" means Ctrl here, while "Cmd" alone means
// Super.
TEST(MenuAccelerators, ValidStringsGiveTheirKeyAndModifiers) {
  struct Case {
    const char* text;
    // The unshifted key value: "Ctrl+Shift+S" gives GDK_KEY_s, with Shift present only in the
    // modifiers.
    guint key;
    int modifiers;
  };
  const Case cases[] = {
      {"Ctrl+Shift+S", GDK_KEY_s, kCtrl | kShift},
      {"  ctrl + shift + s  ", GDK_KEY_s, kCtrl | kShift},
      {"CmdOrCtrl+Q", GDK_KEY_q, kCtrl},
      {"commandorcontrol+KeyQ", GDK_KEY_q, kCtrl},
      {"Super+Digit5", GDK_KEY_5, kSuper},
      {"Cmd+Command+Super+A", GDK_KEY_a, kSuper},
      {"Option+Alt+F24", GDK_KEY_F24, kAlt},
      {"Alt+F4", GDK_KEY_F4, kAlt},
      {"Q", GDK_KEY_q, 0},
      {"f1", GDK_KEY_F1, 0},
      {"Shift+=", GDK_KEY_equal, kShift},
      {"Ctrl+-", GDK_KEY_minus, kCtrl},
      {"Ctrl+.", GDK_KEY_period, kCtrl},
      {"Ctrl+'", GDK_KEY_apostrophe, kCtrl},
      {"Ctrl+`", GDK_KEY_grave, kCtrl},
      {"Ctrl+[", GDK_KEY_bracketleft, kCtrl},
      {"Ctrl+\\", GDK_KEY_backslash, kCtrl},
      {"Ctrl+Up", GDK_KEY_Up, kCtrl},
      {"Ctrl+ArrowLeft", GDK_KEY_Left, kCtrl},
      {"Esc", GDK_KEY_Escape, 0},
      {"Shift+Num7", GDK_KEY_KP_7, kShift},
      {"NumpadPlus", GDK_KEY_KP_Add, 0},
      {"Control+PageDown", GDK_KEY_Page_Down, kCtrl},
      {"VolumeMute", GDK_KEY_AudioMute, 0},
      {"Ctrl+Space", GDK_KEY_space, kCtrl},
  };
  for (const auto& c : cases) {
    auto accelerator = parse_accelerator(c.text);
    // An ASSERT, because the next lines dereference the result; the first rejected string ends the
    // test.
    ASSERT_TRUE(accelerator) << c.text;
    EXPECT_EQ(accelerator->key, c.key) << c.text;
    EXPECT_EQ(static_cast<int>(accelerator->modifiers), c.modifiers) << c.text;
  }
}

// Each string must give no accelerator at all, not a partial one: "Ctrl+Shift" has valid modifiers
// but no key, and "F25" lies just past the accepted F24.
TEST(MenuAccelerators, InvalidStringsAreIgnored) {
  const char* cases[] = {
      "Ctrl+Foo",  // unknown key
      "Hyper+S",   // unknown modifier
      "Ctrl++",    // the plus sign is no key
      "+",         //
      "Ctrl++S",   // an empty modifier
      "+S",        //
      "",          //
      "   ",       //
      "Ctrl+",     // no key at all
      "F25",       // past the function keys
      "KeyAA",     //
      "Ctrl+Shift",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_accelerator(text)) << text;
}

// GTK marks a mnemonic with an underscore, so a single ampersand becomes "_", a doubled one a
// literal "&", and a literal underscore is doubled. Pairs are read from the left: in "&&&File" the
// first two give "&" and the third gives "_". In "_&x" the underscore gives two and the ampersand
// a third. An ampersand with nothing after it is dropped.
TEST(MenuLabels, AmpersandsMarkMnemonicsAndUnderscoresShowAsThemselves) {
  const std::pair<const char*, const char*> cases[] = {
      {"&Copy", "_Copy"},
      {"Select &All", "Select _All"},
      {"Save && Quit", "Save & Quit"},
      {"snake_case", "snake__case"},
      {"&&&File", "&_File"},
      {"Trailing&", "Trailing"},
      {"Plain", "Plain"},
      {"", ""},
      {"_&x", "___x"},
  };
  for (const auto& [text, gtk] : cases) EXPECT_EQ(gtk_mnemonic_label(text), gtk) << text;
}

}  // namespace
}  // namespace veloro::runtime::menu
