#pragma once
// The origin a webview's asset responses allow, taken from its start URL.
#include <string>
#include <string_view>

namespace veloro {

// "null" for a data URL, a URL without a host or text that is not a URL;
// otherwise scheme "://" host, then ":" port when the URL names a port other
// than its scheme's default. Hosts of web schemes are lower-cased, IPv6 hosts
// bracketed, as a browser serialises an origin.
std::string webview_origin(std::string_view url);

}  // namespace veloro
