#pragma once
// From a request URI of the asset scheme to the asset path and the store keys
// tried for it.
#include <array>
#include <string>
#include <string_view>

namespace veloro {

// The asset path of a request URI: query and fragment dropped, only
// "veloro://localhost" serves paths (any other host gets the default page),
// one trailing "/" dropped, percent-decoded (bytes that are not UTF-8 become
// U+FFFD), then "index.html" when empty, else without one leading "/".
std::string asset_request_path(std::string_view uri);

// The store key of a path: itself when it begins with "/", else "/" + path.
std::string asset_key(std::string_view path);

// The keys tried for `path`, in order: the path, the path + ".html", the path
// + "/index.html", and "/index.html".
std::array<std::string, 4> asset_lookup_keys(std::string_view path);

}  // namespace veloro
