#pragma once
// Splitting text at a separator character.
#include <string_view>
#include <vector>

namespace veloro::runtime {

// Every piece between separators, empty ones included: "a..b" gives
// {"a", "", "b"}, "" gives {""}. The pieces view `text`.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace veloro::runtime
