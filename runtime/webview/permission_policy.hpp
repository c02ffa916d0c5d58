#pragma once
// What a page may do beyond the page itself: show notifications, use the
// camera and microphone, read the position, read the clipboard, reach its
// storage from another site. Decided per origin and per kind.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::runtime {

enum class PermissionKind { Notifications, UserMedia, Geolocation, ClipboardRead, WebsiteDataAccess };

enum class PermissionRule {
  Grant,
  Deny,
  Ask,  // a dialog on the page's window; the answer is remembered per origin
};

// The dialog's words for an "ask": a question naming the host and what it wants.
struct PermissionTexts {
  std::function<std::string(const std::string& host, PermissionKind kind)> question;
  std::string allow = "Allow";
  std::string deny = "Deny";
};

// The framework's English question: "<host> wants to show notifications", ...
std::string english_question(const std::string& host, PermissionKind kind);

struct PermissionPolicy {
  // By origin ("https://app.example.org", "http://127.0.0.1:8080"), then by
  // kind. An origin or a kind the policy does not name is denied.
  std::map<std::string, std::map<PermissionKind, PermissionRule>> origins;
  PermissionTexts texts{english_question};

  PermissionRule rule(const std::string& origin, PermissionKind kind) const;
};

// The host of an origin or URL, for the dialog's question. Pure.
std::string host_of(const std::string& url);

// The kind's name in the remembered answers ("notifications", "user-media", ...).
std::string_view kind_name(PermissionKind kind);
std::optional<PermissionKind> kind_from_name(std::string_view name);

}  // namespace veloro::runtime
