// Events and channels of the guide's "Channels and events" chapter. Native
// code listens for the page's "ping" events and answers each with a "pong"
// event; its `count_to` command streams numbers on the channel the page
// gives it. The page (events_app/web/index.html) uses only the global API
// object, and reports what it heard to `done`, which ends the program.
#include <cstdio>
#include <string>

#include "core/app/app_builder.hpp"
#include "core/app/app_manager.hpp"
#include "core/events/listener_registry.hpp"
#include "core/app/lifecycle.hpp"
#include "guide_events_context/context.hpp"
#include "ipc/call.hpp"
#include "ipc/channels/channel.hpp"
#include "plugins/builtins.hpp"

using namespace veloro;

bool commands(CommandCall& call) {
  const auto* body = std::get_if<nlohmann::json>(&call.body());
  nlohmann::json args = body ? *body : nlohmann::json::object();
  if (call.command() == "count_to") {
    auto channel = ipc::Channel::from_argument(call.webview(), args.value("onNumber", nlohmann::json()));
    if (!channel) {
      call.resolver().reject(channel.error());
      return true;
    }
    for (int number = 1; number <= args.value("upTo", 0); ++number) (void)channel->send_json(number);
    call.resolver().resolve(nullptr);
    return true;  // the channel ends here, when its last handle goes
  }
  if (call.command() == "done") {
    std::printf("the page heard %s\n", args.dump().c_str());
    std::fflush(stdout);
    call.resolver().resolve(nullptr);
    (void)call.webview().app_handle().request_exit(0);
    return true;
  }
  return false;
}

int main() {
  AppBuilder builder = app_builder();
  builder.invoke_handler(commands);
  builder.setup([](App& app) -> Result<void> {
    // The registry lives as long as the application; the listener keeps a
    // plain pointer to it rather than a handle that would keep the
    // application alive.
    ListenerRegistry* events = &app.handle().manager().listeners();
    events->listen("ping", EventTarget::any(), [events](const Event& ping) {
      auto payload = nlohmann::json::parse(ping.payload, nullptr, false);
      int n = payload.is_object() ? payload.value("n", 0) : 0;
      (void)events->emit_json("pong", {{"n", n}, {"squared", n * n}});
    });
    return {};
  });
  return builder.run(build_context_on_thread(guide::events_context)).has_value() ? 0 : 1;
}
