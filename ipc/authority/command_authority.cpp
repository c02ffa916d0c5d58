/*
 * Compiles access-control data into per-command tables and decides from them whether a call may
 * run. from_acl builds an allowed and a denied table through compile and copies the scope entries
 * beside them. For a call, resolve reads the denied table first and then the allowed one, and
 * decide turns such a list, or null, into the final answer. After loading, only the two cache_
 * methods change the object.
 */
#include "ipc/authority/command_authority.hpp"

namespace veloro::ipc {

using runtime::WebUrl;
using runtime::parse_web_url;

namespace {

bool any_matches(const std::vector<LabelGlob>& globs, std::string_view label) {
  for (const auto& glob : globs) {
    if (glob.matches(label)) return true;
  }
  return false;
}

}  // namespace

Result<CommandAuthority::Table> CommandAuthority::compile(
    const std::vector<std::pair<std::string, std::vector<AclGrantData>>>& entries) {
  Table table;
  for (const auto& [command, grants] : entries) {
    // A command listed twice adds to the grants it already has, in table order.
    auto& compiled = table[command];
    for (const auto& data : grants) {
      CompiledGrant grant;
      // The source text is kept beside the compiled patterns because resolve hands out this
      // CommandGrant, not the compiled form.
      grant.grant = CommandGrant{data.remote, data.url_pattern, data.windows, data.webviews, data.scope_id};
      // A local grant leaves url unset and its url_pattern text unparsed.
      if (data.remote) {
        auto pattern = UrlPattern::parse(data.url_pattern);
        if (!pattern) return std::unexpected(Error::invalid_url(pattern.error()));
        grant.url = std::move(*pattern);
      }
      for (const auto& text : data.windows) {
        auto glob = LabelGlob::compile(text);
        if (!glob) return std::unexpected(glob.error());
        grant.windows.push_back(std::move(*glob));
      }
      for (const auto& text : data.webviews) {
        auto glob = LabelGlob::compile(text);
        if (!glob) return std::unexpected(glob.error());
        grant.webviews.push_back(std::move(*glob));
      }
      compiled.push_back(std::move(grant));
    }
  }
  return table;
}

Result<CommandAuthority> CommandAuthority::from_acl(const AclData& acl) {
  CommandAuthority authority;
  auto allowed = compile(acl.allowed);
  if (!allowed) return std::unexpected(allowed.error());
  auto denied = compile(acl.denied);
  if (!denied) return std::unexpected(denied.error());
  authority.allowed_ = std::move(*allowed);
  authority.denied_ = std::move(*denied);
  authority.command_scopes_ = acl.command_scopes;
  for (const auto& [key, scope] : acl.global_scopes) authority.global_scopes_.emplace(key, scope);
  authority.has_app_manifest_ = acl.has_app_manifest;
  return authority;
}

GrantList CommandAuthority::resolve(std::string_view command, std::string_view window_label,
                                    std::string_view webview_label, const CallOrigin& origin) const {
  // The page URL is parsed once, and only when a remote context is met.
  std::optional<std::optional<WebUrl>> page;
  // The outer optional of page says whether the URL was parsed yet, the inner whether that worked,
  // so a bad URL is also parsed just once and then matches no remote entry.
  const auto context_matches = [&](const CompiledGrant& grant) {
    if (grant.grant.remote != origin.remote) return false;
    if (!origin.remote) return true;
    if (!page) {
      auto parsed = parse_web_url(origin.url);
      page = parsed ? std::optional<WebUrl>(std::move(*parsed)) : std::nullopt;
    }
    return page->has_value() && grant.url && grant.url->matches(**page);
  };

  // Only the context counts here, not the labels: a denial whose windows list holds just "main"
  // also stops the command in window "other".
  if (auto denials = denied_.find(command); denials != denied_.end()) {
    for (const auto& denial : denials->second) {
      if (context_matches(denial)) return nullptr;
    }
  }
  auto grants = allowed_.find(command);
  if (grants == allowed_.end()) return nullptr;
  auto matching = std::make_shared<std::vector<CommandGrant>>();
  for (const auto& grant : grants->second) {
    if (!context_matches(grant)) continue;
    // One matching list is enough. With windows {"main"} and no webview patterns, webview "side"
    // in window "main" passes through the window test; a grant with both lists empty matches
    // nothing.
    if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label)) {
      matching->push_back(grant.grant);
    }
  }
  // An empty list becomes null, since decide tests only the pointer.
  if (matching->empty()) return nullptr;
  return matching;
}

// The result points into the map, so it is valid only while this object keeps the entry.
const AclScopeData* CommandAuthority::command_scope(uint64_t id) const {
  auto it = command_scopes_.find(id);
  return it == command_scopes_.end() ? nullptr : &it->second;
}

const AclScopeData* CommandAuthority::global_scope(const std::string& key) const {
  auto it = global_scopes_.find(key);
  return it == global_scopes_.end() ? nullptr : &it->second;
}

CommandAuthority::Converted CommandAuthority::cached_command_scope(uint64_t id, std::type_index type) const {
  auto entry = command_cache_.find(id);
  if (entry == command_cache_.end()) return nullptr;
  auto value = entry->second.find(type);
  return value == entry->second.end() ? nullptr : value->second;
}

CommandAuthority::Converted CommandAuthority::cache_command_scope(uint64_t id, std::type_index type,
                                                                  Converted value) {
  // try_emplace keeps a value that is already there, so the caller must go on with the returned
  // pointer, which may differ from the one passed in.
  return command_cache_[id].try_emplace(type, std::move(value)).first->second;
}

CommandAuthority::Converted CommandAuthority::cached_global_scope(const std::string& key,
                                                                  std::type_index type) const {
  auto entry = global_cache_.find(key);
  if (entry == global_cache_.end()) return nullptr;
  auto value = entry->second.find(type);
  return value == entry->second.end() ? nullptr : value->second;
}

CommandAuthority::Converted CommandAuthority::cache_global_scope(const std::string& key, std::type_index type,
                                                                 Converted value) {
  return global_cache_[key].try_emplace(type, std::move(value)).first->second;
}

// A local call to "greet" without an application manifest is granted even with null grants; the
// same call from a remote page needs a list.
AccessDecision decide(std::string_view command, const CallOrigin& origin, bool has_app_manifest, GrantList grants) {
  bool required = command.starts_with("plugin:") || has_app_manifest || origin.remote;
  if (required && command != kChannelFetchCommandString && !grants) {
    return AccessRefused{"Command " + std::string(command) + " not allowed by ACL"};
  }
  return AccessGranted{std::move(grants)};
}

}  // namespace veloro::ipc
