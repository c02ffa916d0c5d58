#pragma once
// Owning handle for GLib's parsed URIs, and the one way the tree parses an
// absolute URI with GLib.
#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

namespace veloro::glib {

struct GUriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;

// GLib's parse of an absolute URI, or null when the text is none (a NUL
// inside the text included: GLib would stop reading there).
inline GUriPtr parse_uri(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  return GUriPtr(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, nullptr));
}

}  // namespace veloro::glib
