#pragma once
// The compiled access-control table: grants and denials per command string
// with their URL patterns and label globs compiled once, the scope entries,
// and the caches of converted scopes. Not locked itself: the application
// keeps it behind one mutex (authority.hpp).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "core/config/acl_data.hpp"
#include "core/error.hpp"
#include "ipc/authority/command_grant.hpp"
#include "ipc/authority/label_glob.hpp"
#include "ipc/authority/url_pattern.hpp"
#include "ipc/channels/channel_names.hpp"

namespace veloro::ipc {

using GrantList = std::shared_ptr<const std::vector<CommandGrant>>;

class CommandAuthority {
 public:
  // Compiles every pattern of the table: a malformed label glob is a
  // GlobPattern error, a malformed URL pattern an InvalidUrl error.
  static Result<CommandAuthority> from_acl(const AclData& acl);

  // Denials first: a denial whose context matches the origin gives none.
  // Then the grants whose context matches the origin and whose webview
  // patterns match the webview label or, failing that, whose window patterns
  // match the window label, in table order; none when no grant remains.
  GrantList resolve(std::string_view command, std::string_view window_label, std::string_view webview_label,
                    const CallOrigin& origin) const;

  bool has_app_manifest() const { return has_app_manifest_; }

  // The table's scope entries; they never change once loaded.
  const AclScopeData* command_scope(uint64_t id) const;
  const AclScopeData* global_scope(const std::string& key) const;

  // Converted scopes, one per key and type; the first one stored stays.
  using Converted = std::shared_ptr<const void>;
  Converted cached_command_scope(uint64_t id, std::type_index type) const;
  Converted cache_command_scope(uint64_t id, std::type_index type, Converted value);
  Converted cached_global_scope(const std::string& key, std::type_index type) const;
  Converted cache_global_scope(const std::string& key, std::type_index type, Converted value);

 private:
  struct CompiledGrant {
    CommandGrant grant;
    std::optional<UrlPattern> url;  // remote grants
    std::vector<LabelGlob> windows;
    std::vector<LabelGlob> webviews;
  };
  using Table = std::map<std::string, std::vector<CompiledGrant>, std::less<>>;
  using Cache = std::map<std::type_index, Converted>;

  static Result<Table> compile(const std::vector<std::pair<std::string, std::vector<AclGrantData>>>& entries);

  Table allowed_;
  Table denied_;
  std::map<uint64_t, AclScopeData> command_scopes_;
  std::map<std::string, AclScopeData, std::less<>> global_scopes_;
  std::map<uint64_t, Cache> command_cache_;
  std::map<std::string, Cache, std::less<>> global_cache_;
  bool has_app_manifest_ = false;
};

struct AccessRefused {
  std::string message;  // "Command <command> not allowed by ACL"
};
struct AccessGranted {
  // The matching grants, or null when no check applied or nothing matched.
  GrantList grants;
};
using AccessDecision = std::variant<AccessGranted, AccessRefused>;

// The check applies to plugin commands, to every command when the table has
// an application manifest, and to every remote call; the channel-data fetch
// command is exempt. A call the check applies to needs at least one grant.
AccessDecision decide(std::string_view command, const CallOrigin& origin, bool has_app_manifest, GrantList grants);

}  // namespace veloro::ipc
