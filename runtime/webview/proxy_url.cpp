#include "runtime/webview/proxy_url.hpp"

#include <glib.h>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/uri_ptr.hpp"

namespace veloro::runtime {

RuntimeResult<std::string> proxy_uri(const std::string& url) {
  glib::GUriPtr uri = glib::parse_uri(url);
  if (!uri) return std::unexpected(errors::invalid_proxy_url());
  glib::GCharPtr scheme(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
  std::string_view name(scheme.get());
  if (name != "http" && name != "socks5") return std::unexpected(errors::invalid_proxy_url());
  const char* host = g_uri_get_host(uri.get());
  if (!host || !*host) return std::unexpected(errors::invalid_proxy_url());

  std::string result = std::string(name) + "://";
  // GUri hands IPv6 literals back without their brackets.
  bool ipv6 = std::string_view(host).find(':') != std::string_view::npos;
  result += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  int port = g_uri_get_port(uri.get());
  // Like a URL parser, treat the scheme's default port as no port at all.
  bool default_port = name == "http" && port == 80;
  if (port > 0 && !default_port) result += ":" + std::to_string(port);
  return result;
}

}  // namespace veloro::runtime
