#pragma once
// What every fuzz entry point shares: the input as text, and the input cut
// into the pieces a parser takes (a URL and a pattern, a path and its parts).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ipc/transport/json_text.hpp"

namespace veloro::fuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The pieces of `text` between `separator`s; the last piece takes the rest.
inline std::vector<std::string_view> split(std::string_view text, char separator, size_t most) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < most) {
    size_t end = text.find(separator);
    if (end == std::string_view::npos) break;
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// The input as the page's JSON reader reads it; nothing when it refuses.
inline std::optional<nlohmann::json> page_json(std::string_view text) {
  auto value = ipc::parse_page_json(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace veloro::fuzz
