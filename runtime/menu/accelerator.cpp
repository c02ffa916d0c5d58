/*
 * Turns shortcut text such as "Ctrl+Shift+C" into a GDK key value and a modifier mask. The text
 * after the last plus sign is looked up in a table of key names, and the words before it are
 * matched one by one against the modifier names. Case and blanks around each part do not matter.
 * Parsing is all or nothing: one unknown or empty part gives no accelerator.
 */
#include "runtime/menu/accelerator.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace veloro::runtime::menu {

namespace {

std::string_view trimmed(std::string_view text) {
  // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
  // for bytes outside ASCII.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Both name tables hold upper-case keys, so each lookup passes through here to ignore case. The
// parameter is unsigned char because std::toupper has the same limit as std::isspace.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// Several names share a mask: the CMDORCTRL family means Control here, while CMD and COMMAND alone
// mean Super. An unknown word gives nullopt, which makes the whole parse fail.
std::optional<GdkModifierType> modifier(std::string_view word) {
  static const std::map<std::string, GdkModifierType, std::less<>> names = {
      {"ALT", GDK_MOD1_MASK},          {"OPTION", GDK_MOD1_MASK},         {"CTRL", GDK_CONTROL_MASK},
      {"CONTROL", GDK_CONTROL_MASK},   {"CMD", GDK_SUPER_MASK},           {"COMMAND", GDK_SUPER_MASK},
      {"SUPER", GDK_SUPER_MASK},       {"SHIFT", GDK_SHIFT_MASK},         {"CMDORCTRL", GDK_CONTROL_MASK},
      {"CMDORCONTROL", GDK_CONTROL_MASK}, {"COMMANDORCTRL", GDK_CONTROL_MASK}, {"COMMANDORCONTROL", GDK_CONTROL_MASK},
  };
  auto found = names.find(upper(word));
  if (found == names.end()) return std::nullopt;
  return found->second;
}

// Upper-case key names to GDK key values, built once.
const std::map<std::string, guint, std::less<>>& key_names() {
  static const auto names = [] {
    std::map<std::string, guint, std::less<>> map;
    for (char c = 'A'; c <= 'Z'; ++c) {
      // Letters map to the lower-case key values: 'C' gives GDK_KEY_a + 2, which is GDK_KEY_c,
      // under both "KEYC" and "C". Shift is expressed through the modifier mask alone.
      guint key = GDK_KEY_a + (c - 'A');
      map[std::string("KEY") + c] = key;
      map[std::string(1, c)] = key;
    }
    // The digit row and the keypad have separate key values, so "5" and "DIGIT5" give GDK_KEY_5
    // while "NUM5" and "NUMPAD5" give GDK_KEY_KP_5.
    for (char d = '0'; d <= '9'; ++d) {
      map[std::string("DIGIT") + d] = GDK_KEY_0 + (d - '0');
      map[std::string(1, d)] = GDK_KEY_0 + (d - '0');
      map[std::string("NUMPAD") + d] = GDK_KEY_KP_0 + (d - '0');
      map[std::string("NUM") + d] = GDK_KEY_KP_0 + (d - '0');
    }
    // The function key values are consecutive, so "F12" is GDK_KEY_F1 + 11.
    for (int f = 1; f <= 24; ++f) map["F" + std::to_string(f)] = GDK_KEY_F1 + (f - 1);
    // Names must be written in upper case, or the lookup never finds them. The plus sign has no
    // entry because the parser splits on it; the keypad plus is reached by name, such as
    // "NUMPADADD".
    const std::pair<const char*, guint> named[] = {
        {"BACKQUOTE", GDK_KEY_grave},
        {"`", GDK_KEY_grave},
        {"BACKSLASH", GDK_KEY_backslash},
        {"\\", GDK_KEY_backslash},
        {"BRACKETLEFT", GDK_KEY_bracketleft},
        {"[", GDK_KEY_bracketleft},
        {"BRACKETRIGHT", GDK_KEY_bracketright},
        {"]", GDK_KEY_bracketright},
        {"COMMA", GDK_KEY_comma},
        {",", GDK_KEY_comma},
        {"EQUAL", GDK_KEY_equal},
        {"=", GDK_KEY_equal},
        {"MINUS", GDK_KEY_minus},
        {"-", GDK_KEY_minus},
        {"PERIOD", GDK_KEY_period},
        {".", GDK_KEY_period},
        {"QUOTE", GDK_KEY_apostrophe},
        {"'", GDK_KEY_apostrophe},
        {"SEMICOLON", GDK_KEY_semicolon},
        {";", GDK_KEY_semicolon},
        {"SLASH", GDK_KEY_slash},
        {"/", GDK_KEY_slash},
        {"BACKSPACE", GDK_KEY_BackSpace},
        {"CAPSLOCK", GDK_KEY_Caps_Lock},
        {"ENTER", GDK_KEY_Return},
        {"SPACE", GDK_KEY_space},
        {"TAB", GDK_KEY_Tab},
        {"DELETE", GDK_KEY_Delete},
        {"END", GDK_KEY_End},
        {"HOME", GDK_KEY_Home},
        {"INSERT", GDK_KEY_Insert},
        {"PAGEDOWN", GDK_KEY_Page_Down},
        {"PAGEUP", GDK_KEY_Page_Up},
        {"PRINTSCREEN", GDK_KEY_Print},
        {"SCROLLLOCK", GDK_KEY_Scroll_Lock},
        {"ARROWDOWN", GDK_KEY_Down},
        {"DOWN", GDK_KEY_Down},
        {"ARROWLEFT", GDK_KEY_Left},
        {"LEFT", GDK_KEY_Left},
        {"ARROWRIGHT", GDK_KEY_Right},
        {"RIGHT", GDK_KEY_Right},
        {"ARROWUP", GDK_KEY_Up},
        {"UP", GDK_KEY_Up},
        {"NUMLOCK", GDK_KEY_Num_Lock},
        {"NUMPADADD", GDK_KEY_KP_Add},
        {"NUMADD", GDK_KEY_KP_Add},
        {"NUMPLUS", GDK_KEY_KP_Add},
        {"NUMPADPLUS", GDK_KEY_KP_Add},
        {"NUMPADDECIMAL", GDK_KEY_KP_Decimal},
        {"NUMDECIMAL", GDK_KEY_KP_Decimal},
        {"NUMPADDIVIDE", GDK_KEY_KP_Divide},
        {"NUMDIVIDE", GDK_KEY_KP_Divide},
        {"NUMPADENTER", GDK_KEY_KP_Enter},
        {"NUMENTER", GDK_KEY_KP_Enter},
        {"NUMPADEQUAL", GDK_KEY_KP_Equal},
        {"NUMEQUAL", GDK_KEY_KP_Equal},
        {"NUMPADMULTIPLY", GDK_KEY_KP_Multiply},
        {"NUMMULTIPLY", GDK_KEY_KP_Multiply},
        {"NUMPADSUBTRACT", GDK_KEY_KP_Subtract},
        {"NUMSUBTRACT", GDK_KEY_KP_Subtract},
        {"ESCAPE", GDK_KEY_Escape},
        {"ESC", GDK_KEY_Escape},
        {"AUDIOVOLUMEDOWN", GDK_KEY_AudioLowerVolume},
        {"VOLUMEDOWN", GDK_KEY_AudioLowerVolume},
        {"AUDIOVOLUMEUP", GDK_KEY_AudioRaiseVolume},
        {"VOLUMEUP", GDK_KEY_AudioRaiseVolume},
        {"AUDIOVOLUMEMUTE", GDK_KEY_AudioMute},
        {"VOLUMEMUTE", GDK_KEY_AudioMute},
    };
    for (const auto& [name, key] : named) map[name] = key;
    return map;
  }();
  return names;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  text = trimmed(text);
  std::string_view modifiers_text;
  std::string_view key_text = text;
  // Splits at the last plus: "Ctrl+Shift+C" leaves "Ctrl+Shift" as modifiers and "C" as the key.
  // The key must therefore come last, and "C+Ctrl" fails because CTRL is no key name.
  if (auto plus = text.rfind('+'); plus != std::string_view::npos) {
    modifiers_text = text.substr(0, plus);
    key_text = text.substr(plus + 1);
  }
  auto key = key_names().find(upper(trimmed(key_text)));
  // Also the way out for empty text and for a trailing plus, since the empty string is not in the
  // table.
  if (key == key_names().end()) return std::nullopt;

  Accelerator accelerator{key->second, GdkModifierType(0)};
  // Tests the whole text, not whether `modifiers_text` is empty: "+C" has empty modifiers too, but
  // must go into the loop and be refused there.
  if (text.find('+') == std::string_view::npos) return accelerator;
  while (true) {
    auto plus = modifiers_text.find('+');
    // Without a further plus, `plus` is npos and substr takes all that is left, which is the last
    // word.
    auto word = trimmed(modifiers_text.substr(0, plus));
    // Refuses doubled or leading plus signs: "Ctrl++C" leaves "Ctrl+", whose second word is empty.
    if (word.empty()) return std::nullopt;
    auto mask = modifier(word);
    if (!mask) return std::nullopt;
    // Masks are combined with OR, so a repeated modifier changes nothing. For "Ctrl+Shift" the
    // first pass adds GDK_CONTROL_MASK and the second GDK_SHIFT_MASK.
    accelerator.modifiers = GdkModifierType(accelerator.modifiers | *mask);
    if (plus == std::string_view::npos) break;
    modifiers_text.remove_prefix(plus + 1);
  }
  return accelerator;
}

}  // namespace veloro::runtime::menu
