#include "runtime/application_identity.hpp"

#include <glib.h>

namespace veloro::runtime {

void name_application(const std::string& identifier, const std::optional<std::string>& product_name) {
  if (identifier.empty()) return;
  // GLib names a program that has not named itself only when GTK starts;
  // before that the program name is unset.
  if (!g_get_prgname()) g_set_prgname(identifier.c_str());
  // Without a name of its own, GLib answers with the program name; setting
  // it twice is refused, so a second application in the process keeps it.
  if (g_get_application_name() == g_get_prgname()) {
    g_set_application_name(product_name && !product_name->empty() ? product_name->c_str() : identifier.c_str());
  }
}

}  // namespace veloro::runtime
