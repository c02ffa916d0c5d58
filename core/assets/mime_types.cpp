/*
 * Picks a content type from the body's bytes where they are telling, and otherwise from a fixed
 * table of extensions.
 */
#include "core/assets/mime_types.hpp"

#include <array>
#include <utility>

#include "core/assets/content_sniffer.hpp"

namespace veloro {

namespace {

// The count is part of the type: one entry too many fails to compile, while a count set too high
// leaves empty pairs, which would match an empty extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kExtensions = {{
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

}  // namespace

std::string_view mime_type_of_extension(std::string_view extension) {
  for (const auto& [name, type] : kExtensions) {
    if (name == extension) return type;
  }
  return "text/html";
}

std::string_view asset_extension(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

std::string_view asset_content_type(std::span<const uint8_t> body, std::string_view path) {
  if (!path.ends_with(".svg")) {
    auto sniffed = sniff_content_type(body);
    // Plain text is too vague a verdict to keep: a script body sniffed as such at "app.js" still
    // gets "text/javascript" from the table.
    if (sniffed && *sniffed != "text/plain") return *sniffed;
  }
  return mime_type_of_extension(asset_extension(path));
}

}  // namespace veloro
