/*
 * Holds the opener's permissions as a fixed table and derives the default scope from it. The
 * default set names permissions by identifier, and the scope is gathered by looking each one up in
 * the table, so the URL patterns are written in one place. The tables are built on first use and
 * then shared by reference.
 */
#include "plugins/opener/opener_permissions.hpp"

#include <algorithm>

namespace veloro::plugins::opener {

namespace {

// The outer braces make a JSON object, {"url": pattern}, rather than an array.
nlohmann::json url_entry(const char* pattern) { return {{"url", pattern}}; }

// The two lists after the description are the allowed and the denied commands.
// "allow-default-urls" leaves both empty: it adds URL patterns but enables no command, so it is
// useful only next to "allow-open-url".
std::vector<Permission> make_permissions() {
  return {
      {"allow-open-url", "Enables the open_url command without any pre-configured scope.", {"open_url"}, {}, {}},
      {"deny-open-url", "Denies the open_url command without any pre-configured scope.", {}, {"open_url"}, {}},
      {"allow-open-path", "Enables the open_path command without any pre-configured scope.", {"open_path"}, {}, {}},
      {"deny-open-path", "Denies the open_path command without any pre-configured scope.", {}, {"open_path"}, {}},
      {"allow-reveal-item-in-dir", "Enables the reveal_item_in_dir command.", {"reveal_item_in_dir"}, {}, {}},
      {"deny-reveal-item-in-dir", "Denies the reveal_item_in_dir command.", {}, {"reveal_item_in_dir"}, {}},
      {"allow-default-urls",
       "Allows opening mailto:, tel:, http:// and https:// URLs with the desktop's default handler.",
       {},
       {},
       {.allow = {url_entry("mailto:*"), url_entry("tel:*"), url_entry("http://*"), url_entry("https://*")},
        .deny = {}}},
  };
}

}  // namespace

const std::vector<Permission>& opener_permissions() {
  static const std::vector<Permission> permissions = make_permissions();
  return permissions;
}

const std::vector<std::string>& default_permission_set() {
  // Opening paths is not part of the default set.
  static const std::vector<std::string> set = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"};
  return set;
}

const ipc::ScopeLists& default_permission_scope() {
  static const ipc::ScopeLists scope = [] {
    ipc::ScopeLists merged;
    for (const auto& identifier : default_permission_set()) {
      auto it = std::ranges::find(opener_permissions(), identifier, &Permission::identifier);
      // An identifier absent from the table adds nothing and raises no error, so names in the set
      // must match the table exactly.
      if (it == opener_permissions().end()) continue;
      merged.allow.insert(merged.allow.end(), it->scope.allow.begin(), it->scope.allow.end());
      merged.deny.insert(merged.deny.end(), it->scope.deny.begin(), it->scope.deny.end());
    }
    return merged;
  }();
  return scope;
}

}  // namespace veloro::plugins::opener
