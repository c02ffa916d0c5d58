/*
 * Looks up a command by name and runs it in the way its stored type demands: answered on the spot,
 * prepared here and finished on a worker, or left to answer through its resolver. Work sent to a
 * worker is wrapped in an object that holds the resolver until it runs, so that a dropped or
 * throwing task still rejects its call.
 */
#include "ipc/routing/command_table.hpp"

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/tasks/task_runtime.hpp"

namespace veloro::ipc {

namespace {

// Travels with a spawned command: if the task is dropped before it could run
// (no worker thread), the page still gets an answer.
class SpawnedWork {
 public:
  SpawnedWork(CommandTable::Task task, CallResolver resolver, std::string command)
      : task_(std::move(task)), resolver_(std::move(resolver)), command_(std::move(command)) {}
  // A moved-from optional stays engaged, so the resolver is exchanged for nullopt; otherwise the
  // emptied source would reject the call in its destructor while the real work is still waiting.
  SpawnedWork(SpawnedWork&& other) noexcept
      : task_(std::move(other.task_)),
        resolver_(std::exchange(other.resolver_, std::nullopt)),
        command_(std::move(other.command_)) {}
  SpawnedWork& operator=(SpawnedWork&&) = delete;
  ~SpawnedWork() {
    if (resolver_) resolver_->reject(Error::join(command_, "the task was cancelled"));
  }

  // A task that throws rejects its call (one line is logged) instead of
  // dropping it.
  void run() {
    // Taking the resolver out first disarms the destructor, which would otherwise reject the call
    // a second time after the answer below.
    auto resolver = std::exchange(resolver_, std::nullopt);
    const std::string& command = command_;
    resolver->respond(glib::guard("command task " + command, [&] { return task_(); },
                                  [&](const std::string& what) -> CallReply {
                                    return CallFailure{nlohmann::json(Error::join(command, what).message())};
                                  }));
  }

 private:
  CommandTable::Task task_;
  std::optional<CallResolver> resolver_;
  std::string command_;
};

}  // namespace

CommandTable& CommandTable::at_once(std::string name, AtOnce command) {
  // Registering a name again replaces its earlier command, even one of another kind.
  commands_.insert_or_assign(std::move(name), Command(std::move(command)));
  return *this;
}

CommandTable& CommandTable::spawned(std::string name, Prepare prepare) {
  commands_.insert_or_assign(std::move(name), Command(std::move(prepare)));
  return *this;
}

CommandTable& CommandTable::answers_itself(std::string name, AnswersItself command) {
  commands_.insert_or_assign(std::move(name), Command(std::move(command)));
  return *this;
}

bool CommandTable::invoke(CommandCall& call) const {
  auto found = commands_.find(call.command());
  if (found == commands_.end()) return false;
  const Command& command = found->second;
  if (auto* at_once = std::get_if<AtOnce>(&command)) {
    call.resolver().respond((*at_once)(call));
  } else if (auto* prepare = std::get_if<Prepare>(&command)) {
    // Arguments must be read here, while the call exists; the returned task must not keep a
    // reference to it.
    auto task = (*prepare)(call);
    if (!task) {
      call.resolver().reject(task.error());
    } else {
      // The work holds its own resolver and command name because it may run after the call is
      // gone. The lambda is mutable because run() empties the resolver.
      runtime::spawn([work = SpawnedWork(std::move(*task), call.resolver(), call.command())]() mutable { work.run(); });
    }
  } else {
    std::get<AnswersItself>(command)(call);
  }
  return true;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, command] : commands_) names.push_back(name);
  return names;
}

std::function<bool(CommandCall&)> CommandTable::handler() const {
  // The handler works on a copy made now, so commands added to this table afterwards are unknown
  // to it. Copies of the handler share that one table.
  auto shared = std::make_shared<const CommandTable>(*this);
  return [shared](CommandCall& call) { return shared->invoke(call); };
}

}  // namespace veloro::ipc
