/*
 * Maps a request URI to an asset path, and that path to the store keys worth trying.
 */
#include "core/assets/asset_path.hpp"

#include <optional>

#include "runtime/text/utf8_lossy.hpp"
#include "runtime/url/percent_decoding.hpp"

namespace veloro {

namespace {

constexpr std::string_view kAppOrigin = "veloro://localhost";

}  // namespace

std::string asset_request_path(std::string_view uri) {
  std::string_view text = uri.substr(0, uri.find_first_of("?#"));
  // Only the exact host "localhost" (no port, no longer host name that merely
  // starts with it) serves paths.
  std::string_view rest;
  if (text.starts_with(kAppOrigin)) {
    rest = text.substr(kAppOrigin.size());
    if (!rest.empty() && rest.front() != '/') rest = {};
  }
  // Trimmed before decoding, so an encoded slash survives: "/a%2F" ends up as "a/".
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::string path = runtime::utf8_lossy(runtime::percent_decode(rest));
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
  // "docs" gives "/docs", "/docs.html", "/docs/index.html", "/index.html"; the last lets an
  // unknown path fall back to the main page.
  return {asset_key(text), asset_key(text + ".html"), asset_key(text + "/index.html"), asset_key("index.html")};
}

}  // namespace veloro
