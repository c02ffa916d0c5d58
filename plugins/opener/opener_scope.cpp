/*
 * Turns the JSON entries of permissions and capabilities into typed entries and merges them into
 * the scope a call is checked against. build_scope runs read_entries on the command lists and then
 * on the global ones, read_entries hands each value to read_entry, and merge_scope joins the
 * results. Callers that already hold converted entries can go straight to merge_scope. The
 * functions share no state.
 */
#include "plugins/opener/opener_scope.hpp"

#include "core/config/json_reader.hpp"

namespace veloro::plugins::opener {

namespace json = config::json;

bool Application::admits(const std::optional<std::string>& with) const {
  switch (kind) {
    case Kind::Default:
      return !with.has_value();
    case Kind::Enable:
      return enabled;
    case Kind::Program:
      return with.has_value() && *with == program;
  }
  // Reached only when kind holds a value outside the enumerators; such a requirement admits no
  // call.
  return false;
}

// For example, a denial without "app" covers a call naming "vim" although admits is false for it,
// while a denial for "vim" covers only calls naming "vim".
bool Application::denial_covers(const std::optional<std::string>& with) const {
  return kind == Kind::Default || admits(with);
}

namespace {

std::expected<Application, std::string> read_application(const nlohmann::json& object) {
  auto it = object.find("app");
  if (it == object.end() || it->is_null()) return Application{};
  if (it->is_boolean()) return Application{.kind = Application::Kind::Enable, .enabled = it->get<bool>()};
  if (it->is_string()) return Application{.kind = Application::Kind::Program, .program = it->get<std::string>()};
  return std::unexpected(json::invalid_type(*it, "a boolean or a program name"));
}

}  // namespace

std::expected<Entry, std::string> read_entry(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "a url or path scope entry"));
  // The presence of the key counts, not its value, so a null "path" beside a "url" is still
  // refused.
  bool has_url = value.contains("url");
  bool has_path = value.contains("path");
  if (has_url && has_path) return std::unexpected(std::string("a scope entry has either `url` or `path`, not both"));
  if (!has_url && !has_path) return std::unexpected(json::missing_field("url"));

  auto pattern = json::read_string(value.at(has_url ? "url" : "path"));
  if (!pattern) return std::unexpected(pattern.error());
  auto app = read_application(value);
  if (!app) return std::unexpected(app.error());
  if (has_url) return UrlEntry{std::move(*pattern), std::move(*app)};
  return PathEntry{std::move(*pattern), std::move(*app)};
}

std::optional<std::string> effective_program(std::optional<std::string> with) {
  if (with && *with == "inAppBrowser") return std::nullopt;
  return with;
}

Scope merge_scope(const EntryLists& command, const EntryLists& global) {
  // No fallback: a grant without a scope allows nothing by itself. The default
  // URL list comes only with a grant that carries it (allow-default-urls).
  Scope scope;
  for (const auto* lists : {&command, &global}) {
    scope.allowed.insert(scope.allowed.end(), lists->allow.begin(), lists->allow.end());
    scope.denied.insert(scope.denied.end(), lists->deny.begin(), lists->deny.end());
  }
  return scope;
}

Result<EntryLists> read_entries(const ipc::ScopeLists& lists) {
  EntryLists entries;
  for (auto [from, into] : {std::pair{&lists.allow, &entries.allow}, std::pair{&lists.deny, &entries.deny}}) {
    for (const auto& value : *from) {
      auto entry = read_entry(value);
      // One bad value fails the whole read, so a malformed denial is reported rather than dropped
      // from the scope.
      if (!entry) return std::unexpected(Error::cannot_deserialize_scope(entry.error()));
      into->push_back(std::move(*entry));
    }
  }
  return entries;
}

Result<Scope> build_scope(const ipc::ScopeLists& command, const ipc::ScopeLists& global) {
  // The command lists are read first, so their error is the one returned when both sources are
  // malformed.
  auto command_entries = read_entries(command);
  if (!command_entries) return std::unexpected(command_entries.error());
  auto global_entries = read_entries(global);
  if (!global_entries) return std::unexpected(global_entries.error());
  return merge_scope(*command_entries, *global_entries);
}

}  // namespace veloro::plugins::opener
