#pragma once
// Text inside a single-quoted script string: backslash, quote and line breaks
// escaped, everything else as it is. The scripts that hand JSON to
// JSON.parse('...') write it this way.
#include <string>
#include <string_view>

namespace veloro::runtime {

// The number of characters append_single_quoted adds for `text`.
inline size_t single_quoted_length(std::string_view text) {
  size_t length = text.size();
  for (char c : text) {
    if (c == '\\' || c == '\'' || c == '\n' || c == '\r') ++length;
  }
  return length;
}

inline void append_single_quoted(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

}  // namespace veloro::runtime
