#pragma once
// The runtime authority: whether a page may call a command, and the scopes
// of the grants that allowed it.
//
// The compiled table lives in managed state behind one mutex (put there by
// manage_bridge_state, or on first use). Call dispatch holds the lock only to
// resolve; scope lookups take it again from the command's thread, and run
// their conversions outside it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "core/app/app_handle.hpp"
#include "core/error.hpp"
#include "ipc/authority/command_authority.hpp"
#include "ipc/authority/command_grant.hpp"

namespace veloro::ipc {

// Local when the page is the application's own asset scheme root, or shares
// scheme, host and port with the application's base URL, or uses a custom
// scheme registered with the manager; remote otherwise.
CallOrigin classify_origin(const AppHandle& app, const std::string& page_url);

// Resolves denials first, then grants by origin and label globs, and decides.
AccessDecision authorize(const AppHandle& app, const std::string& command, const std::string& window_label,
                         const std::string& webview_label, const CallOrigin& origin);

// The managed holder of the table. Building it from the context compiles
// every pattern; a malformed table is a broken build and ends the process.
class AuthorityState {
 public:
  explicit AuthorityState(CommandAuthority authority);

  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(shared_->mutex);
    return f(shared_->authority);
  }

 private:
  struct Shared {
    explicit Shared(CommandAuthority authority) : authority(std::move(authority)) {}
    std::mutex mutex;
    CommandAuthority authority;
  };
  std::shared_ptr<Shared> shared_;
};

// The application's authority, built from `app.context().acl` on first use.
const AuthorityState& authority_state(const AppHandle& app);

// --- Scopes ---

// The allow and deny lists of a scope, converted to a command's scope type.
template <class T>
struct ScopeValues {
  std::vector<T> allow;
  std::vector<T> deny;
};
using ScopeLists = ScopeValues<nlohmann::json>;

// Converts one scope value; the error is the reader's message.
template <class T>
using ScopeConverter = std::function<std::expected<T, std::string>(const nlohmann::json&)>;

namespace detail {
using EntryConverter =
    std::function<std::expected<std::shared_ptr<const void>, std::string>(const AclScopeData& entry)>;
// The converted entry, from the cache or converted now; a missing command
// scope is fatal ("missing command scope for key <id>").
Result<std::shared_ptr<const void>> command_scope_entry(const AuthorityState& state, uint64_t id,
                                                        std::type_index type, const EntryConverter& convert);
// Null when the table has no entry under `key`.
Result<std::shared_ptr<const void>> global_scope_entry(const AuthorityState& state, const std::string& key,
                                                       std::type_index type, const EntryConverter& convert);
// The message of an exception escaping a converter.
std::string converter_exception_message();

template <class T>
EntryConverter entry_converter(const ScopeConverter<T>& convert) {
  return [convert](const AclScopeData& entry) -> std::expected<std::shared_ptr<const void>, std::string> {
    auto values = std::make_shared<ScopeValues<T>>();
    const auto convert_all = [&](const std::vector<nlohmann::json>& from,
                                 std::vector<T>& into) -> std::expected<void, std::string> {
      for (const auto& value : from) {
        std::expected<T, std::string> converted;
        try {
          converted = convert(value);
        } catch (...) {
          return std::unexpected(converter_exception_message());
        }
        if (!converted) return std::unexpected(converted.error());
        into.push_back(std::move(*converted));
      }
      return {};
    };
    if (auto done = convert_all(entry.allow, values->allow); !done) return std::unexpected(done.error());
    if (auto done = convert_all(entry.deny, values->deny); !done) return std::unexpected(done.error());
    return std::shared_ptr<const void>(std::move(values));
  };
}

template <class T>
void append(ScopeValues<T>& into, const ScopeValues<T>& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}
}  // namespace detail

// The command scopes of the grants that allowed a call, converted with
// `convert` and merged in grant order. Conversions are cached per scope id
// and type, so one scope type has one conversion. A failed conversion is
// CannotDeserializeScope ("error deserializing scope: <message>").
template <class T>
Result<ScopeValues<T>> command_scope(const AuthorityState& state, const std::vector<CommandGrant>& grants,
                                     const ScopeConverter<T>& convert) {
  ScopeValues<T> merged;
  auto entry_convert = detail::entry_converter(convert);
  for (const auto& grant : grants) {
    if (!grant.scope_id) continue;
    auto entry = detail::command_scope_entry(state, *grant.scope_id, typeid(ScopeValues<T>), entry_convert);
    if (!entry) return std::unexpected(entry.error());
    detail::append(merged, *std::static_pointer_cast<const ScopeValues<T>>(*entry));
  }
  return merged;
}
template <class T>
Result<ScopeValues<T>> command_scope(const AppHandle& app, const std::vector<CommandGrant>& grants,
                                     const ScopeConverter<T>& convert) {
  return command_scope<T>(authority_state(app), grants, convert);
}

// The plugin's global scope (key "__app-acl__" for the application's own
// commands), converted and cached the same way; empty lists without one.
template <class T>
Result<ScopeValues<T>> global_scope(const AuthorityState& state, const std::string& plugin_or_app_key,
                                    const ScopeConverter<T>& convert) {
  auto entry = detail::global_scope_entry(state, plugin_or_app_key, typeid(ScopeValues<T>),
                                          detail::entry_converter(convert));
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return ScopeValues<T>{};
  return *std::static_pointer_cast<const ScopeValues<T>>(*entry);
}
template <class T>
Result<ScopeValues<T>> global_scope(const AppHandle& app, const std::string& plugin_or_app_key,
                                    const ScopeConverter<T>& convert) {
  return global_scope<T>(authority_state(app), plugin_or_app_key, convert);
}

// The lists as they are in the table.
Result<ScopeLists> command_scope(const AppHandle& app, const std::vector<CommandGrant>& grants);
Result<ScopeLists> global_scope(const AppHandle& app, const std::string& plugin_or_app_key);

// The key of the global scope of the application's own commands.
inline constexpr const char* kAppAclKey = "__app-acl__";

}  // namespace veloro::ipc
