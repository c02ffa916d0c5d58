// A plugin of the guide's "Writing a plugin" chapter: "tally" keeps a sum in
// the application's state, answers three commands from a command table and
// gives pages a small `window.tally` object through its page script. The
// page (plugin_app/web/index.html) adds two numbers, reads the total and
// tries the one command its access table (plugin_app/acl.json) leaves out.
#include <cstdio>

#include "core/app/app_builder.hpp"
#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/app/lifecycle.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "guide_plugin_context/context.hpp"
#include "ipc/args/args.hpp"
#include "ipc/call.hpp"
#include "ipc/reply/replies.hpp"
#include "ipc/routing/command_table.hpp"
#include "plugins/builtins.hpp"

using namespace veloro;

// The plugin's state, managed by the application. Its commands all run at
// once on the main thread, so the sum needs no lock.
struct Tally {
  int64_t sum = 0;
};

// Runs `change` on the managed sum and answers with its result.
template <class Change>
ipc::CallReply with_tally(CommandCall& call, Change change) {
  auto tally = ipc::args::state<Tally>(call, "tally");
  if (!tally) return ipc::failure(tally.error());
  return ipc::success(change(tally->get().sum));
}

// The commands, by name. Each reads its arguments from the call and answers.
ipc::CommandTable tally_commands() {
  ipc::CommandTable table;
  table.at_once("add", [](CommandCall& call) -> ipc::CallReply {
    auto amount = ipc::args::required<int64_t>(call, "amount");
    if (!amount) return ipc::failure(amount.error());
    return with_tally(call, [&](int64_t& sum) { return sum += *amount; });
  });
  table.at_once("total", [](CommandCall& call) { return with_tally(call, [](int64_t& sum) { return sum; }); });
  table.at_once("reset", [](CommandCall& call) { return with_tally(call, [](int64_t& sum) { return sum = 0; }); });
  return table;
}

// What pages see: one function per command, over the bridge's invoke.
constexpr const char* kTallyPageScript = R"js(
  window.tally = {
    add: (amount) => window.__VELORO_INTERNALS__.invoke('plugin:tally|add', { amount }),
    total: () => window.__VELORO_INTERNALS__.invoke('plugin:tally|total'),
    reset: () => window.__VELORO_INTERNALS__.invoke('plugin:tally|reset'),
  };
)js";

PluginPtr tally_plugin() {
  return PluginBuilder("tally")
      .setup([](const AppHandle& app, const nlohmann::json&) -> Result<void> {
        app.manage(Tally{});
        return {};
      })
      .js_init_script(kTallyPageScript)
      .invoke_handler(tally_commands().handler())
      .build();
}

// The application's own command: prints what the page found and ends.
bool commands(CommandCall& call) {
  if (call.command() != "done") return false;
  const auto* body = std::get_if<nlohmann::json>(&call.body());
  std::printf("the page found %s\n", body ? body->dump().c_str() : "nothing");
  std::fflush(stdout);
  call.resolver().resolve(nullptr);
  (void)call.webview().app_handle().request_exit(0);
  return true;
}

int main() {
  AppBuilder builder = app_builder();
  builder.plugin(tally_plugin());
  builder.invoke_handler(commands);
  return builder.run(build_context_on_thread(guide::plugin_context)).has_value() ? 0 : 1;
}
