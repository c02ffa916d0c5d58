/*
 * Turns one asset request into a complete response. The URI becomes a path, the store is searched
 * for it, an HTML page is passed through the content security policy step, and the headers are
 * then built and checked before the hook sees the result. Failures come back as errors, which
 * asset_error_response can render as a plain-text reply.
 */
#include "core/assets/asset_response.hpp"

#include <algorithm>

#include "core/assets/asset_path.hpp"
#include "core/assets/csp.hpp"
#include "core/assets/mime_types.hpp"
#include "runtime/text/utf8_lossy.hpp"
#include "core/context.hpp"

namespace veloro {

namespace {

template <class Items, class Render>
std::string join(const Items& items, std::string_view separator, Render render) {
  std::string text;
  // A flag rather than a test for empty text, so an empty first item still gets its separator: ""
  // and "a" join to ", a".
  bool first = true;
  for (const auto& item : items) {
    if (!first) text += separator;
    first = false;
    text += render(item);
  }
  return text;
}

// Holds the key that matched, which may differ from the requested path: "about" can be found as
// "/about.html".
struct FoundAsset {
  std::string key;
  std::vector<uint8_t> bytes;
};

// The first of the path's keys the store answers; an asset that does not
// decompress counts as absent, and a context without a store has none.
Result<FoundAsset> find_asset(const AssetStore* store, const std::string& path) {
  for (auto& key : asset_lookup_keys(path)) {
    if (!store) break;
    if (auto bytes = store->get(key)) return FoundAsset{std::move(key), std::move(*bytes)};
  }
  // Reached only when "/index.html" is missing too, since it is the last key tried, or when there
  // is no store.
  return std::unexpected(Error::asset_not_found(path));
}

}  // namespace

// A string is used as it stands, a list of a and b gives "a, b", and pairs a=1 and b=2 give "a 1;
// b 2".
std::string render_header_value(const config::HeaderValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
    return join(*list, ", ", [](const std::string& item) { return item; });
  }
  const auto& map = std::get<std::vector<std::pair<std::string, std::string>>>(value);
  return join(map, "; ", [](const auto& entry) { return entry.first + " " + entry.second; });
}

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and be
    // refused. Line breaks fail the test, so a value cannot start another header line. An empty
    // value passes.
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

Result<runtime::SchemeResponse> build_asset_response(const runtime::SchemeRequest& request, const Context& context,
                                                     const std::string& origin, const WebResourceHook& hook) {
  const std::string path = asset_request_path(request.uri);
  auto asset = find_asset(context.assets.get(), path);
  if (!asset) return std::unexpected(asset.error());

  const config::SecurityConfig& security = context.config.security;
  std::vector<uint8_t> body = std::move(asset->bytes);
  std::optional<std::string> policy;
  // Tests the matched key, not the path, so a page requested without its extension still gets the
  // policy.
  if (asset->key.ends_with(".html") && security.csp) {
    std::string page = runtime::utf8_lossy(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    // A found asset implies a store, so `context.assets` is not null here.
    auto secured = csp::secure_page(std::move(page), *security.csp, security.csp_modification_disabled,
                                    context.assets->csp_hashes(asset->key));
    // The page may have been changed, so it replaces the stored bytes before the content type is
    // derived from the body.
    body.assign(secured.page.begin(), secured.page.end());
    policy = std::move(secured.header);
  }

  runtime::SchemeResponse response;
  response.status = 200;
  // Walks the known names, not the configuration: a configured header outside that list is left
  // out, and for a repeated name the first entry counts.
  for (const auto& name : config::security_header_names()) {
    auto configured = std::find_if(security.headers.begin(), security.headers.end(),
                                   [&](const auto& header) { return header.first == name; });
    if (configured != security.headers.end()) {
      response.headers.emplace_back(name, render_header_value(configured->second));
    }
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  // Always in the header map: WebKitGTK ignores a separate content type once
  // a response has headers.
  response.headers.emplace_back("Content-Type", std::string(asset_content_type(body, path)));
  if (policy) response.headers.emplace_back("Content-Security-Policy", std::move(*policy));

  // Covers the origin and the policy as well as configured values; a single bad one fails the
  // whole response.
  for (const auto& [name, value] : response.headers) {
    if (!is_valid_header_value(value)) {
      return std::unexpected(Error::anyhow("invalid value for the response header `" + name + "`"));
    }
  }
  response.body = std::move(body);
  // Runs last, on the finished response; requests that failed earlier never reach it.
  if (hook) hook(request, response);
  return response;
}

// Every failure is a 500, a missing asset included. The origin header lets the page's scripts read
// the message.
runtime::SchemeResponse asset_error_response(const std::string& origin, const std::string& message) {
  runtime::SchemeResponse response;
  response.status = 500;
  response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", origin}};
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace veloro
