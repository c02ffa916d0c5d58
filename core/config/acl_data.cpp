// Reader of the access-control declaration the generator compiles in.
#include "core/config/acl_data.hpp"

#include "core/config/json_reader.hpp"
#include "runtime/text/decimal_number.hpp"

namespace veloro {

namespace {

namespace json = config::json;
using json::Json;
using json::Read;

Read<std::vector<std::string>> globs(const Json& grant, const char* name) {
  std::vector<std::string> patterns;
  auto found = grant.find(name);
  if (found == grant.end() || found->is_null()) return patterns;
  if (!found->is_array()) return std::unexpected(json::invalid_type(*found, "a sequence"));
  for (const auto& item : *found) {
    auto pattern = json::read_string(item);
    if (!pattern) return std::unexpected(pattern.error());
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// "local", or { "remote": "<url pattern>" }.
std::optional<std::string> context(const Json& value, AclGrantData& grant) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (name == "local") return std::nullopt;
    return json::unknown_variant(name, {"local", "remote"});
  }
  if (!value.is_object()) return json::invalid_type(value, "a grant context");
  auto remote = value.find("remote");
  if (remote == value.end()) return json::missing_field("remote");
  auto pattern = json::read_string(*remote);
  if (!pattern) return pattern.error();
  grant.remote = true;
  grant.url_pattern = std::move(*pattern);
  return std::nullopt;
}

Read<AclGrantData> grant(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct CommandGrant"));
  AclGrantData grant;
  if (auto found = value.find("context"); found != value.end()) {
    if (auto error = context(*found, grant)) return std::unexpected(std::move(*error));
  }
  auto windows = globs(value, "windows");
  if (!windows) return std::unexpected(windows.error());
  grant.windows = std::move(*windows);
  auto webviews = globs(value, "webviews");
  if (!webviews) return std::unexpected(webviews.error());
  grant.webviews = std::move(*webviews);
  if (auto found = value.find("scope"); found != value.end()) {
    auto scope = json::read_optional<uint64_t>(*found, json::read_u64);
    if (!scope) return std::unexpected(scope.error());
    grant.scope_id = *scope;
  }
  return grant;
}

using GrantMap = std::vector<std::pair<std::string, std::vector<AclGrantData>>>;

Read<GrantMap> grant_map(const Json& document, const char* name) {
  GrantMap map;
  auto found = document.find(name);
  if (found == document.end() || found->is_null()) return map;
  if (!found->is_object()) return std::unexpected(json::invalid_type(*found, "a map"));
  for (const auto& [command, list] : found->items()) {  // nlohmann orders keys: ordered by command
    if (!list.is_array()) return std::unexpected(json::invalid_type(list, "a sequence"));
    std::vector<AclGrantData> grants;
    for (const auto& item : list) {
      auto read = grant(item);
      if (!read) return std::unexpected(read.error());
      grants.push_back(std::move(*read));
    }
    map.emplace_back(command, std::move(grants));
  }
  return map;
}

Read<AclScopeData> scope(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct ScopeEntry"));
  AclScopeData entry;
  for (auto [name, target] : {std::pair{"allow", &entry.allow}, std::pair{"deny", &entry.deny}}) {
    auto found = value.find(name);
    if (found == value.end() || found->is_null()) continue;
    if (!found->is_array()) return std::unexpected(json::invalid_type(*found, "a sequence"));
    target->assign(found->begin(), found->end());
  }
  return entry;
}

template <class Key, class ReadKey>
Read<std::map<Key, AclScopeData>> scope_map(const Json& document, const char* name, ReadKey read_key) {
  std::map<Key, AclScopeData> map;
  auto found = document.find(name);
  if (found == document.end() || found->is_null()) return map;
  if (!found->is_object()) return std::unexpected(json::invalid_type(*found, "a map"));
  for (const auto& [text, value] : found->items()) {
    auto key = read_key(text);
    if (!key) return std::unexpected(key.error());
    auto entry = scope(value);
    if (!entry) return std::unexpected(entry.error());
    map.emplace(std::move(*key), std::move(*entry));
  }
  return map;
}

// Scope ids are written as JSON keys, so as decimal text.
Read<uint64_t> scope_id(const std::string& text) {
  auto id = runtime::parse_decimal<uint64_t>(text);
  if (!id) return std::unexpected(json::invalid_value(Json(text), "a scope id (u64)"));
  return *id;
}

Read<std::string> scope_key(const std::string& text) { return text; }

}  // namespace

std::expected<AclData, std::string> read_acl(const nlohmann::json& document) {
  if (!document.is_object()) return std::unexpected(json::invalid_type(document, "struct AclData"));
  AclData acl;
  auto allowed = grant_map(document, "allowed");
  if (!allowed) return std::unexpected(allowed.error());
  acl.allowed = std::move(*allowed);
  auto denied = grant_map(document, "denied");
  if (!denied) return std::unexpected(denied.error());
  acl.denied = std::move(*denied);
  auto command_scopes = scope_map<uint64_t>(document, "commandScopes", scope_id);
  if (!command_scopes) return std::unexpected(command_scopes.error());
  acl.command_scopes = std::move(*command_scopes);
  auto global_scopes = scope_map<std::string>(document, "globalScopes", scope_key);
  if (!global_scopes) return std::unexpected(global_scopes.error());
  acl.global_scopes = std::move(*global_scopes);
  if (auto found = document.find("hasAppManifest"); found != document.end()) {
    auto flag = json::read_bool(*found);
    if (!flag) return std::unexpected(flag.error());
    acl.has_app_manifest = *flag;
  }
  return acl;
}

std::expected<AclData, std::string> read_acl_text(std::string_view json_text) {
  auto document = json::parse_text(json_text);
  if (!document) return std::unexpected(document.error());
  return read_acl(*document);
}

}  // namespace veloro
