#pragma once
// A plugin's commands as a table from command name to handler. A listed name
// runs its handler and answers true; any other name answers false without
// touching the call, so the router can say "Command <name> not found".
//
// Three kinds of command:
// - at once: runs on the dispatching thread (the main thread) and its reply
//   is given before the table returns;
// - spawned: `prepare` reads the arguments on the dispatching thread and
//   returns the work, which runs on the task runtime's workers and answers
//   when it completes (commands that block or take long);
// - answers itself: gets the call and answers through its resolver whenever
//   it likes (commands that wait for a GTK callback).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "ipc/call.hpp"
#include "ipc/reply/replies.hpp"

namespace veloro::ipc {

class CommandTable {
 public:
  using AtOnce = std::function<CallReply(CommandCall& call)>;
  using Task = std::move_only_function<CallReply()>;
  using Prepare = std::function<Result<Task>(CommandCall& call)>;
  using AnswersItself = std::function<void(CommandCall& call)>;

  CommandTable& at_once(std::string name, AtOnce command);
  CommandTable& spawned(std::string name, Prepare prepare);
  CommandTable& answers_itself(std::string name, AnswersItself command);

  bool has(std::string_view name) const { return commands_.contains(name); }
  // Every command name, sorted.
  std::vector<std::string> names() const;
  // Runs the command named by `call.command()`; false when there is none.
  bool invoke(CommandCall& call) const;
  // A plugin invoke handler sharing this table.
  std::function<bool(CommandCall&)> handler() const;

 private:
  using Command = std::variant<AtOnce, Prepare, AnswersItself>;
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace veloro::ipc
