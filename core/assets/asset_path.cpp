#include "core/assets/asset_path.hpp"

#include <optional>

#include "core/assets/utf8_lossy.hpp"

namespace veloro {

namespace {

constexpr std::string_view kAppOrigin = "veloro://localhost";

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

std::string asset_request_path(std::string_view uri) {
  std::string_view text = uri.substr(0, uri.find_first_of("?#"));
  // Only the exact host "localhost" (no port, no longer host name that merely
  // starts with it) serves paths.
  std::string_view rest;
  if (text.starts_with(kAppOrigin)) {
    rest = text.substr(kAppOrigin.size());
    if (!rest.empty() && rest.front() != '/') rest = {};
  }
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(rest));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string asset_key(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return "/" + std::string(path);
}

std::array<std::string, 4> asset_lookup_keys(std::string_view path) {
  std::string text(path);
  return {asset_key(text), asset_key(text + ".html"), asset_key(text + "/index.html"), asset_key("index.html")};
}

}  // namespace veloro
