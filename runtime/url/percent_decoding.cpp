#include "runtime/url/percent_decoding.hpp"

#include <optional>

namespace veloro::runtime {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the "%XY" escape that `text` begins with, if it begins with one.
std::optional<char> leading_escape(std::string_view text) {
  if (text.size() < 3 || text[0] != '%') return std::nullopt;
  int high = hex_value(text[1]);
  int low = hex_value(text[2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (auto byte = leading_escape(text.substr(i))) {
      bytes.push_back(*byte);
      i += 2;  // the two hex digits
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

}  // namespace veloro::runtime
