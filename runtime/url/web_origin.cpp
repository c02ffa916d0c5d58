#include "runtime/url/web_origin.hpp"

#include "runtime/url/web_url.hpp"

namespace veloro::runtime {

std::string web_origin(std::string_view url) {
  return tuple_origin(url).value_or("null");
}

std::optional<std::string> tuple_origin(std::string_view url) {
  // The parser has already lower-cased the scheme and the hosts of web
  // schemes, bracketed IPv6 hosts and dropped default ports.
  auto parsed = parse_web_url(url);
  if (!parsed || parsed->scheme == "data" || !parsed->host || parsed->host->empty()) return std::nullopt;
  std::string origin = parsed->scheme + "://" + *parsed->host;
  if (parsed->port) origin += ":" + std::to_string(*parsed->port);
  return origin;
}

}  // namespace veloro::runtime
