// The untagged window URL: which kind a JSON string names.
#include <glib.h>

#include <memory>

#include "core/config/json_reader.hpp"
#include "core/config/window_config.hpp"
#include "runtime/glib/uri_ptr.hpp"

namespace veloro::config {

std::optional<std::string> absolute_url_scheme(std::string_view text) {
  glib::GUriPtr uri = glib::parse_uri(text);
  if (!uri) return std::nullopt;
  std::string scheme = g_uri_get_scheme(uri.get());  // GUri lower-cases it
  const char* host = g_uri_get_host(uri.get());
  bool has_host = host && *host;
  // http and https always name a host; "http://" alone is no address.
  if ((scheme == "http" || scheme == "https") && !has_host) return std::nullopt;
  return scheme;
}

std::expected<WebviewUrl, std::string> read_webview_url(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected("data did not match any variant of untagged enum WebviewUrl");
  std::string text = value.get<std::string>();
  auto scheme = absolute_url_scheme(text);
  if (!scheme) return WebviewUrl{WebviewUrl::Kind::App, std::move(text)};
  bool external = *scheme == "http" || *scheme == "https";
  return WebviewUrl{external ? WebviewUrl::Kind::External : WebviewUrl::Kind::CustomProtocol, std::move(text)};
}

}  // namespace veloro::config
