/*
 * Answers the path commands a page can call. A handler reads its arguments from the call, returns
 * the first failure, and passes the values to the path functions or the resolver. Results that are
 * paths leave through path_reply, which turns errors and unprintable bytes into failures. No state
 * is kept between calls.
 */
#include "plugins/path/path_commands.hpp"

#include <filesystem>
#include <system_error>

#include "core/config/json_reader.hpp"
#include "ipc/args/args.hpp"
#include "plugins/path/path_resolver.hpp"
#include "plugins/path/path_text.hpp"

namespace veloro::plugins::path {

namespace args = ipc::args;

namespace {

// One item that is not a string fails the whole list; an empty array gives an empty list.
std::expected<std::vector<std::string>, std::string> read_string_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(config::json::invalid_type(value, "a sequence"));
  std::vector<std::string> strings;
  strings.reserve(value.size());
  for (const auto& item : value) {
    auto text = args::read_string(item);
    if (!text) return std::unexpected(text.error());
    strings.push_back(std::move(*text));
  }
  return strings;
}

// A path as the page receives it: a JSON string, which must be UTF-8.
ipc::CallReply path_reply(const Result<std::string>& path) {
  if (!path) return ipc::failure(path.error());
  // Linux paths may hold arbitrary bytes, and the JSON library throws by default when it
  // serialises a string that is not UTF-8.
  if (!is_utf8(*path)) return ipc::failure(nlohmann::json("path contains invalid UTF-8 characters"));
  return ipc::success(*path);
}

// The error_code overload turns a working directory that cannot be read, such as a deleted one,
// into an error instead of an exception.
Result<std::string> current_directory() {
  std::error_code error;
  auto directory = std::filesystem::current_path(error);
  if (error) return std::unexpected(Error::current_dir(error.message()));
  return directory.string();
}

// Without "path" the reply is the base directory itself.
ipc::CallReply resolve_directory_command(CommandCall& call) {
  auto directory = args::required<BaseDirectory>(call, "directory", read_base_directory);
  if (!directory) return ipc::failure(directory.error());
  auto path = args::optional<std::string>(call, "path");
  if (!path) return ipc::failure(path.error());
  return path_reply(path_resolver(call.webview().app_handle()).resolve_directory(*directory, *path));
}

// From /home/u, the parts "a", "..", "b" give /home/u/b; an empty list gives the working
// directory.
ipc::CallReply resolve_command(CommandCall& call) {
  auto paths = args::required<std::vector<std::string>>(call, "paths", read_string_list);
  if (!paths) return ipc::failure(paths.error());
  // The working directory is required even when an absolute part will replace it, so failing to
  // read it refuses such a call too.
  auto base = current_directory();
  if (!base) return ipc::failure(base.error());
  return path_reply(resolved(std::move(*base), *paths));
}

ipc::CallReply normalize_command(CommandCall& call) {
  auto path = args::required<std::string>(call, "path");
  if (!path) return ipc::failure(path.error());
  // normalize() cannot fail; its plain string converts to a successful result.
  return path_reply(normalize(*path));
}

ipc::CallReply join_command(CommandCall& call) {
  auto paths = args::required<std::vector<std::string>>(call, "paths", read_string_list);
  if (!paths) return ipc::failure(paths.error());
  return path_reply(join(*paths));
}

// A command on one `path` argument.
template <Result<std::string> (*operation)(std::string_view)>
ipc::CallReply on_path(CommandCall& call) {
  auto path = args::required<std::string>(call, "path");
  if (!path) return ipc::failure(path.error());
  return path_reply(operation(*path));
}

// For "/a/b.txt" the extension ".txt" leaves "b", while "txt" leaves "b." because the dot is not
// implied.
ipc::CallReply basename_command(CommandCall& call) {
  auto path = args::required<std::string>(call, "path");
  if (!path) return ipc::failure(path.error());
  auto ext = args::optional<std::string>(call, "ext");
  if (!ext) return ipc::failure(ext.error());
  return path_reply(basename(*path, *ext));
}

// The answer is a boolean, so it does not go through path_reply, and a relative path is a false
// answer, not a failure.
ipc::CallReply is_absolute_command(CommandCall& call) {
  auto path = args::required<std::string>(call, "path");
  if (!path) return ipc::failure(path.error());
  return ipc::success(is_absolute(*path));
}

}  // namespace

// The names registered here are also the source of the plugin's permissions, so renaming a command
// renames what a capability must grant.
ipc::CommandTable path_commands() {
  ipc::CommandTable table;
  table.at_once("resolve_directory", resolve_directory_command);
  table.at_once("resolve", resolve_command);
  table.at_once("normalize", normalize_command);
  table.at_once("join", join_command);
  // Each instance of on_path is a plain function with the same signature as the other handlers.
  table.at_once("dirname", on_path<dirname>);
  table.at_once("extname", on_path<extname>);
  table.at_once("basename", basename_command);
  table.at_once("is_absolute", is_absolute_command);
  return table;
}

}  // namespace veloro::plugins::path
