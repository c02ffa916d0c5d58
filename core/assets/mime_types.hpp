#pragma once
// The content type of an asset response.
#include <cstdint>
#include <span>
#include <string_view>

namespace veloro {

// The type of an extension, matched exactly ("js" → "text/javascript");
// "text/html" for every extension the table does not name.
std::string_view mime_type_of_extension(std::string_view extension);

// The extension of an asset path: what follows its last ".", or the whole
// path when it has none.
std::string_view asset_extension(std::string_view path);

// The type sent with `body` served for `path`: what the sniffer recognises
// (except for SVG paths, which are never sniffed, and plain text), else the
// type of the path's extension.
std::string_view asset_content_type(std::span<const uint8_t> body, std::string_view path);

}  // namespace veloro
