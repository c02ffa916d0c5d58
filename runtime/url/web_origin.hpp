#pragma once
// The origin of an address as a browser serialises it: the one form every
// part of the tree compares and sends (the asset scheme's allowed origin,
// the permission policy's keys).
#include <optional>
#include <string>
#include <string_view>

namespace veloro::runtime {

// "null" for a data URL, a URL without a host or text that is not a URL;
// otherwise scheme "://" host, then ":" port when the URL names a port other
// than its scheme's default. Hosts of web schemes are lower-cased, IPv6 hosts
// bracketed.
std::string web_origin(std::string_view url);

// The same, or none where the origin is opaque ("null").
std::optional<std::string> tuple_origin(std::string_view url);

}  // namespace veloro::runtime
