/*
 * Builds an origin from the parsed scheme, host and port; an address that yields none becomes the
 * text "null" only in the outer function.
 */
#include "runtime/url/web_origin.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/glib/uri_ptr.hpp"

namespace veloro::runtime {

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

std::string web_origin(std::string_view url) {
  return tuple_origin(url).value_or("null");
}

std::optional<std::string> tuple_origin(std::string_view url) {
  glib::GUriPtr uri = glib::parse_uri(url);
  if (!uri) return std::nullopt;
  std::string scheme = g_uri_get_scheme(uri.get());  // GUri lower-cases the scheme
  const char* host = g_uri_get_host(uri.get());
  if (scheme == "data" || !host || !*host) return std::nullopt;
  std::string host_text = host;
  if (default_port(scheme) != -1) {
    std::transform(host_text.begin(), host_text.end(), host_text.begin(), [](char c) { return g_ascii_tolower(c); });
  }
  // GUri gives an IPv6 host without brackets, so a colon marks one: ::1 becomes [::1], which keeps
  // its colons apart from the port's.
  if (host_text.find(':') != std::string::npos) host_text = "[" + host_text + "]";
  std::string origin = scheme + "://" + host_text;
  int port = g_uri_get_port(uri.get());
  // An unnamed port is -1 and adds nothing. For https, 443 is dropped and 8443 becomes ":8443"; a
  // scheme outside the table keeps whatever port it names.
  if (port >= 0 && port != default_port(scheme)) origin += ":" + std::to_string(port);
  return origin;
}

}  // namespace veloro::runtime
