#include "plugins/opener/opener_commands.hpp"

#include "ipc/args/args.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/reply/replies.hpp"
#include "plugins/opener/launch_command.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "plugins/opener/reveal.hpp"
#include "plugins/opener/scope_checks.hpp"

namespace veloro::plugins::opener {

namespace args = ipc::args;
using Task = ipc::CommandTable::Task;

namespace {

// The scope of one call: its grants' command scopes and the plugin's global
// scope, read from the authority anew for every call (the authority caches
// the converted entries). Locks the authority; for the command's worker thread.
Result<Scope> call_scope(const AppHandle& app, const std::shared_ptr<const std::vector<CommandGrant>>& grants) {
  const ipc::ScopeConverter<Entry> convert = read_entry;
  EntryLists command;
  if (grants) {
    auto entries = ipc::command_scope<Entry>(app, *grants, convert);
    if (!entries) return std::unexpected(entries.error());
    command = std::move(*entries);
  }
  auto global = ipc::global_scope<Entry>(app, "opener", convert);
  if (!global) return std::unexpected(global.error());
  return merge_scope(command, *global);
}

// One item that is not a string fails the whole list with that item's error, and an empty array
// gives an empty list.
std::expected<std::vector<std::string>, std::string> read_string_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(config::json::invalid_type(value, "a sequence"));
  std::vector<std::string> strings;
  for (const auto& item : value) {
    auto text = config::json::read_string(item);
    if (!text) return std::unexpected(text.error());
    strings.push_back(std::move(*text));
  }
  return strings;
}

// The target and the optional program of an open command, and the record.
struct OpenArgs {
  std::string target;
  std::optional<std::string> with;
  PathVariables path_variables;
};

// The first failure is the one reported, in the order target, "with", state. The path variables
// are copied out of the state, so the task does not need to look it up again.
Result<OpenArgs> read_open_args(const CommandCall& call, std::string_view target_key) {
  auto target = args::required<std::string>(call, target_key);
  if (!target) return std::unexpected(target.error());
  auto with = args::optional<std::string>(call, "with");
  if (!with) return std::unexpected(with.error());
  auto state = args::state<OpenerState>(call, "opener");
  if (!state) return std::unexpected(state.error());
  return OpenArgs{std::move(*target), effective_program(std::move(*with)), state->get().path_variables};
}

// An error returned here means no task is made; errors inside the task become failure replies.
Result<Task> prepare_open_url(CommandCall& call) {
  auto read = read_open_args(call, "url");
  if (!read) return std::unexpected(read.error());
  // The task outlives this function, so it captures by value and keeps no reference to the call.
  return Task([app = call.webview().app_handle(), grants = call.grants(), open = std::move(*read)] {
    auto scope = call_scope(app, grants);
    if (!scope) return ipc::failure(scope.error());
    // The check and the launch use the same stored target and program, so what was approved is
    // what gets opened.
    if (auto allowed = check_url(*scope, open.target, open.with); !allowed) return ipc::failure(allowed.error());
    return ipc::reply_from(open_target(open.target, open.with));
  });
}

Result<Task> prepare_open_path(CommandCall& call) {
  auto read = read_open_args(call, "path");
  if (!read) return std::unexpected(read.error());
  return Task([app = call.webview().app_handle(), grants = call.grants(), open = std::move(*read)] {
    auto scope = call_scope(app, grants);
    if (!scope) return ipc::failure(scope.error());
    // The raw path goes to both the check and the launch; check_path works on its own normalised
    // form.
    auto allowed = check_path(*scope, open.target, open.with, open.path_variables);
    if (!allowed) return ipc::failure(allowed.error());
    return ipc::reply_from(open_target(open.target, open.with));
  });
}

Result<Task> prepare_reveal_item_in_dir(CommandCall& call) {
  auto paths = args::required<std::vector<std::string>>(call, "paths", read_string_list);
  if (!paths) return std::unexpected(paths.error());
  // Only the presence of the state matters here; its value is not used.
  if (auto state = args::state<OpenerState>(call, "opener"); !state) return std::unexpected(state.error());
  return Task([paths = std::move(*paths)] { return ipc::reply_from(reveal_items(paths)); });
}

}  // namespace

ipc::CommandTable opener_commands() {
  ipc::CommandTable table;
  table.spawned("open_url", prepare_open_url);
  table.spawned("open_path", prepare_open_path);
  table.spawned("reveal_item_in_dir", prepare_reveal_item_in_dir);
  return table;
}

}  // namespace veloro::plugins::opener
