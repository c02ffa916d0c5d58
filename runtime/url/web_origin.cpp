#include "core/assets/webview_origin.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace veloro {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 5> kDefaultPorts = {{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}}};

// The default port of a web scheme; -1 for the others, which have none.
int default_port(std::string_view scheme) {
  for (const auto& [name, port] : kDefaultPorts) {
    if (name == scheme) return port;
  }
  return -1;
}

}  // namespace

std::string webview_origin(std::string_view url) {
  std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "null";
  std::string scheme = g_uri_get_scheme(uri);  // GUri lower-cases the scheme
  const char* host = g_uri_get_host(uri);
  std::string origin = "null";
  if (scheme != "data" && host && *host) {
    std::string host_text = host;
    if (default_port(scheme) != -1) {
      std::transform(host_text.begin(), host_text.end(), host_text.begin(),
                     [](char c) { return g_ascii_tolower(c); });
    }
    if (host_text.find(':') != std::string::npos) host_text = "[" + host_text + "]";
    origin = scheme + "://" + host_text;
    int port = g_uri_get_port(uri);
    if (port >= 0 && port != default_port(scheme)) origin += ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace veloro
