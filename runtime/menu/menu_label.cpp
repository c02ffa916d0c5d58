/*
 * Translates a label into GTK's mnemonic notation in one left-to-right pass over its bytes.
 */
#include "runtime/menu/menu_label.hpp"

namespace veloro::runtime::menu {

std::string gtk_mnemonic_label(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        // Steps over the second "&" of the pair, which would otherwise mark a mnemonic.
        ++i;
      } else if (i + 1 < text.size()) {
        out += '_';
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace veloro::runtime::menu
