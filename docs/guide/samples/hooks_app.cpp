// The application hooks of the guide's "Hooks" chapter, in one program: a
// webview that may not leave the application's own pages, a channel whose
// interceptor keeps one message back, and page loads reported on standard
// output. The page (hooks_app/web/index.html) runs its inline script under a
// content security policy because the build recorded the script's hash.
// The program ends once the page has heard the whole stream.
#include <cstdio>
#include <string>

#include "core/app/app_builder.hpp"
#include "core/app/lifecycle.hpp"
#include "guide_hooks_context/context.hpp"
#include "ipc/call.hpp"
#include "ipc/channels/channel.hpp"
#include "plugins/builtins.hpp"

using namespace veloro;

// The application's own commands: `stream` sends three messages on the
// channel it is given; `done` prints what the page heard and ends the program.
bool commands(CommandCall& call) {
  const auto* body = std::get_if<nlohmann::json>(&call.body());
  nlohmann::json args = body ? *body : nlohmann::json::object();
  if (call.command() == "stream") {
    auto channel = ipc::Channel::from_argument(call.webview(), args.value("onMessage", nlohmann::json()));
    if (!channel) {
      call.resolver().reject(channel.error());
      return true;
    }
    for (const char* message : {"first", "internal", "last"}) (void)channel->send_json(message);
    call.resolver().resolve(nullptr);
    return true;
  }
  if (call.command() == "done") {
    std::printf("the page heard %s\n", args.value("heard", nlohmann::json()).dump().c_str());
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
  // Messages the page need not see are taken before they are sent.
  builder.channel_interceptor([](const Webview&, uint32_t, uint64_t, const ChannelMessageView& body) {
    const auto* json = std::get_if<std::string_view>(&body);
    return json && *json == "\"internal\"";
  });
  builder.setup([](App& app) -> Result<void> {
    WebviewCallbacks callbacks;
    // The webview stays on the application's own pages.
    callbacks.navigation = [](const std::string& url) { return url.starts_with("veloro://localhost"); };
    callbacks.page_load = [](const Webview& webview, const PageLoadPayload& load) {
      if (load.event == PageLoadPayload::Event::Finished) {
        std::printf("%s loaded %s\n", webview.label().c_str(), load.url.c_str());
      }
    };
    auto window = create_window(app.handle(), app.handle().context().config.windows.at(0), std::move(callbacks));
    if (!window) return std::unexpected(window.error());
    return {};
  });
  return builder.run(build_context_on_thread(guide::hooks_context)).has_value() ? 0 : 1;
}
