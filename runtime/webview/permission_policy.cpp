#include "runtime/webview/permission_policy.hpp"

#include <glib.h>

#include <array>
#include <utility>

#include <memory>

namespace veloro::runtime {

namespace {

constexpr std::array<std::pair<PermissionKind, std::string_view>, 5> kNames{{
    {PermissionKind::Notifications, "notifications"},
    {PermissionKind::UserMedia, "user-media"},
    {PermissionKind::Geolocation, "geolocation"},
    {PermissionKind::ClipboardRead, "clipboard-read"},
    {PermissionKind::WebsiteDataAccess, "website-data-access"},
}};

struct GUriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;

GUriPtr parse(const std::string& url) { return GUriPtr(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)); }

}  // namespace

std::string english_question(const std::string& host, PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications:
      return host + " wants to show notifications";
    case PermissionKind::UserMedia:
      return host + " wants to use your camera and microphone";
    case PermissionKind::Geolocation:
      return host + " wants to know your location";
    case PermissionKind::ClipboardRead:
      return host + " wants to read your clipboard";
    case PermissionKind::WebsiteDataAccess:
      return host + " wants to use its stored data on this site";
  }
  return host;
}

PermissionRule PermissionPolicy::rule(const std::string& origin, PermissionKind kind) const {
  auto by_origin = origins.find(origin);
  if (by_origin == origins.end()) return PermissionRule::Deny;
  auto by_kind = by_origin->second.find(kind);
  return by_kind == by_origin->second.end() ? PermissionRule::Deny : by_kind->second;
}

std::optional<std::string> origin_of(const std::string& url) {
  GUriPtr uri = parse(url);
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) return std::nullopt;
  std::string scheme = g_uri_get_scheme(uri.get());
  std::string origin = scheme + "://" + g_uri_get_host(uri.get());
  int port = g_uri_get_port(uri.get());
  bool default_port = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
  if (port > 0 && !default_port) origin += ":" + std::to_string(port);
  return origin;
}

std::string host_of(const std::string& url) {
  GUriPtr uri = parse(url);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  return host ? host : url;
}

std::string_view kind_name(PermissionKind kind) {
  for (const auto& [value, name] : kNames) {
    if (value == kind) return name;
  }
  return "";
}

std::optional<PermissionKind> kind_from_name(std::string_view name) {
  for (const auto& [value, known] : kNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

}  // namespace veloro::runtime
