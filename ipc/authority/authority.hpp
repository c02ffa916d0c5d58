#pragma once
// The runtime authority: whether a page may call a command, and the scopes
// of the grants that allowed it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/acl_data.hpp"
#include "core/app_handle.hpp"
#include "core/error.hpp"

namespace veloro {

// Where a call comes from.
struct CallOrigin {
  bool remote = false;
  std::string url;  // the page URL, for remote origins
};

struct CommandGrant {
  bool remote = false;
  std::string url_pattern;  // source text, for remote grants
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<uint64_t> scope_id;
};

namespace ipc {

// Local when the page is the application's own asset scheme root, or shares
// scheme, host and port with the application's base URL, or uses a custom
// scheme registered with the manager; remote otherwise.
CallOrigin classify_origin(const AppHandle& app, const std::string& page_url);

struct AccessRefused {
  std::string message;  // "Command <command> not allowed by ACL"
};
struct AccessGranted {
  // The matching grants, or null when no check applied or nothing matched.
  std::shared_ptr<const std::vector<CommandGrant>> grants;
};
using AccessDecision = std::variant<AccessGranted, AccessRefused>;

// Resolves denials first, then grants by origin and label globs, and decides.
AccessDecision authorize(const AppHandle& app, const std::string& command, const std::string& window_label,
                         const std::string& webview_label, const CallOrigin& origin);

// The allow and deny lists of the grants' command scopes, or of the plugin's
// global scope, converted with `convert` and cached per scope and type.
struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};
Result<ScopeLists> command_scope(const AppHandle& app, const std::vector<CommandGrant>& grants);
Result<ScopeLists> global_scope(const AppHandle& app, const std::string& plugin_or_app_key);

}  // namespace ipc
}  // namespace veloro
