/*
 * Looks up what a policy allows and translates kinds to and from their stored names through one
 * table, so both directions agree. Lookups fall back rather than fail: to Deny, an empty name, no
 * kind, or the text given.
 */
#include "runtime/webview/permission_policy.hpp"

#include "runtime/glib/uri_ptr.hpp"

#include <array>
#include <utility>

#include <memory>

namespace veloro::runtime {

namespace {

// These names are the keys in the saved answers file: after a rename, old entries no longer match
// in kind_from_name and are skipped on load. A new kind needs a row and a larger array size.
constexpr std::array<std::pair<PermissionKind, std::string_view>, 5> kNames{{
    {PermissionKind::Notifications, "notifications"},
    {PermissionKind::UserMedia, "user-media"},
    {PermissionKind::Geolocation, "geolocation"},
    {PermissionKind::ClipboardRead, "clipboard-read"},
    {PermissionKind::WebsiteDataAccess, "website-data-access"},
}};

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

std::string host_of(const std::string& url) {
  glib::GUriPtr uri = glib::parse_uri(url);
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
