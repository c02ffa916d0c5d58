#pragma once
// The access-control table as the generator compiles it in: resolved grants,
// denials and scopes. The runtime authority compiles the patterns it holds.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veloro {

struct AclGrantData {
  bool remote = false;
  std::string url_pattern;  // when remote: a URL pattern
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<uint64_t> scope_id;
};

struct AclScopeData {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct AclData {
  std::vector<std::pair<std::string, std::vector<AclGrantData>>> allowed;  // ordered by command
  std::vector<std::pair<std::string, std::vector<AclGrantData>>> denied;
  std::map<uint64_t, AclScopeData> command_scopes;
  std::map<std::string, AclScopeData> global_scopes;
  bool has_app_manifest = false;
};

// Reads the declaration form:
// { "allowed": { "<command>": [ { "context": "local" | { "remote": "<url pattern>" },
//                                 "windows": ["<glob>"], "webviews": ["<glob>"], "scope": <id> } ] },
//   "denied": { ... same ... },
//   "commandScopes": { "<id>": { "allow": [ ... ], "deny": [ ... ] } },
//   "globalScopes": { "<plugin>|__app-acl__": { "allow": [ ... ], "deny": [ ... ] } },
//   "hasAppManifest": false }
// "context" defaults to "local", lists to empty; unknown keys are ignored.
std::expected<AclData, std::string> read_acl(const nlohmann::json& document);

// Reads the declaration from JSON text, refusing any key given twice.
std::expected<AclData, std::string> read_acl_text(std::string_view json_text);

}  // namespace veloro
