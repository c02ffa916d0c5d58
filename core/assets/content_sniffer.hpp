#pragma once
// Recognising an asset's format by its leading bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace veloro {

// The MIME type of the first known format whose signature `body` carries:
// executables and bytecode, certificates and keys, e-books, images, video,
// audio, fonts, office documents, archives and compressed data, PDF and
// similar, and three text kinds (HTML, XML, shell script). Nothing for other
// content, plain text included.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body);

// Whether `body` starts (after blanks) with one of the HTML tags a browser
// takes as the sign of an HTML document.
bool looks_like_html(std::span<const uint8_t> body);

}  // namespace veloro
