/*
 * Decides whether a page's call to a command is allowed, and supplies the scope values attached to
 * the grants that allowed it. Both work on one table in the app's managed state, reached through
 * AuthorityState::with, which holds the mutex while its callback runs. Authorization resolves
 * grants under that lock and decides after releasing it. A scope lookup locks in short steps to
 * find the entry, check the cache and store a result, with the conversion running between them.
 */
#include "ipc/authority/authority.hpp"

#include "core/app/app_manager.hpp"
#include "ipc/authority/origin.hpp"
#include "runtime/fatal.hpp"

namespace veloro::ipc {

// The table and its mutex sit behind a shared pointer, since a mutex cannot be moved while this
// holder must be movable into managed state. Copies of the holder share one table and one lock.
AuthorityState::AuthorityState(CommandAuthority authority)
    : shared_(std::make_shared<Shared>(std::move(authority))) {}

const AuthorityState& authority_state(const AppHandle& app) {
  if (auto* state = app.try_state<AuthorityState>()) return *state;
  auto authority = CommandAuthority::from_acl(app.context().acl);
  // The dereference below relies on fatal not returning.
  if (!authority) fatal(authority.error().message());
  // Two first users may race here; the registry keeps the first value.
  app.manage(AuthorityState(std::move(*authority)));
  // Reads the state back so that a thread whose table was not kept still uses the shared one.
  return app.state<AuthorityState>();
}

CallOrigin classify_origin(const AppHandle& app, const std::string& page_url) {
  AppManager& manager = app.manager();
  return classify_page_url(page_url, manager.app_url(),
                           [&](const std::string& scheme) { return manager.has_uri_scheme_protocol(scheme); });
}

AccessDecision authorize(const AppHandle& app, const std::string& command, const std::string& window_label,
                         const std::string& webview_label, const CallOrigin& origin) {
  // The pair is returned by value, so the grants stay usable once the lock is released.
  auto [grants, has_app_manifest] = authority_state(app).with([&](const CommandAuthority& authority) {
    return std::pair{authority.resolve(command, window_label, webview_label, origin), authority.has_app_manifest()};
  });
  return decide(command, origin, has_app_manifest, std::move(grants));
}

namespace detail {

namespace {

// Cached value, or conversion outside the lock and then the first stored.
template <class Lookup, class Store>
Result<std::shared_ptr<const void>> cached_conversion(const AuthorityState& state, const AclScopeData& entry,
                                                      const EntryConverter& convert, Lookup lookup, Store store) {
  if (auto cached = state.with(lookup)) return cached;
  auto converted = convert(entry);
  // A failure is not cached, so the next lookup of this entry runs the converter again.
  if (!converted) return std::unexpected(Error::cannot_deserialize_scope(converted.error()));
  return state.with([&](CommandAuthority& authority) { return store(authority, std::move(*converted)); });
}

}  // namespace

Result<std::shared_ptr<const void>> command_scope_entry(const AuthorityState& state, uint64_t id,
                                                        std::type_index type, const EntryConverter& convert) {
  // Scope entries never change once the table is loaded, so the pointer
  // stays good outside the lock.
  const AclScopeData* entry = state.with([&](const CommandAuthority& authority) { return authority.command_scope(id); });
  if (!entry) fatal("missing command scope for key " + std::to_string(id));
  return cached_conversion(
      state, *entry, convert, [&](const CommandAuthority& authority) { return authority.cached_command_scope(id, type); },
      [&](CommandAuthority& authority, std::shared_ptr<const void> value) {
        // The type is part of the cache key because the stored pointer is untyped: the caller
        // casts it back to the type it asked for.
        return authority.cache_command_scope(id, type, std::move(value));
      });
}

Result<std::shared_ptr<const void>> global_scope_entry(const AuthorityState& state, const std::string& key,
                                                       std::type_index type, const EntryConverter& convert) {
  const AclScopeData* entry = state.with([&](const CommandAuthority& authority) { return authority.global_scope(key); });
  // Unlike a missing command scope this is a success with a null pointer, which the caller turns
  // into empty lists.
  if (!entry) return std::shared_ptr<const void>();
  return cached_conversion(
      state, *entry, convert, [&](const CommandAuthority& authority) { return authority.cached_global_scope(key, type); },
      [&](CommandAuthority& authority, std::shared_ptr<const void> value) {
        return authority.cache_global_scope(key, type, std::move(value));
      });
}

std::string converter_exception_message() {
  try {
    // Rethrows the exception being handled, so this may only be called from inside a catch block;
    // anywhere else it would terminate the process.
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "the scope converter failed";
  }
}

}  // namespace detail

namespace {
std::expected<nlohmann::json, std::string> as_is(const nlohmann::json& value) { return value; }
}  // namespace

Result<ScopeLists> command_scope(const AppHandle& app, const std::vector<CommandGrant>& grants) {
  // The type is spelled out because it cannot be deduced from a plain function passed as a
  // std::function.
  return command_scope<nlohmann::json>(app, grants, as_is);
}

Result<ScopeLists> global_scope(const AppHandle& app, const std::string& plugin_or_app_key) {
  return global_scope<nlohmann::json>(app, plugin_or_app_key, as_is);
}

}  // namespace veloro::ipc
