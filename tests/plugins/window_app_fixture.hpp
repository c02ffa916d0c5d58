#pragma once
// A real application for the window and image plugins' page tests: the
// built-in plugins, a table that grants every window, image and event
// command to local pages in every window, and the window `main` showing a
// page from the test's "vtest" scheme (title "window page"). Optionally on
// an X server of its own with a window manager, for the states only a
// window manager carries out (maximize, minimize, focus, moves).
// Used inside run_scenario children only: the event loop ends the process.
#include "core/app/lifecycle.hpp"
#include "event_app_fixture.hpp"
#include "plugins/event/event_commands.hpp"
#include "plugins/image/image_commands.hpp"
#include "plugins/window/window_commands.hpp"
#include "runtime/window/window_dispatcher.hpp"

namespace veloro::test {

inline constexpr const char* kWindowPage = R"(<!doctype html><title>window page</title>
<div id="drag" data-veloro-drag-region style="height: 200px; background: #ccc">drag here</div>
<script>
window.__log = []
// Seen before the drag region's own handler, which stops the event.
window.addEventListener('mousedown', (e) => window.__log.push('down ' + e.detail), true)
</script>)";

// Every window, image and event command, granted locally in every window.
inline AclData window_acl(const std::vector<std::string>& extra = {}) {
  AclData acl;
  for (const auto& name : plugins::window::window_commands().names()) grant_locally(acl, "plugin:window|" + name);
  for (const auto& name : plugins::image::image_commands().names()) grant_locally(acl, "plugin:image|" + name);
  for (const auto& name : plugins::event::event_commands().names()) grant_locally(acl, "plugin:event|" + name);
  for (const auto& command : extra) grant_locally(acl, command);
  return acl;
}

struct WindowApp {
  std::vector<std::string> extra_grants;
  // Registered once the application is built: one named like a built-in
  // plugin takes its place.
  std::vector<PluginPtr> plugins;
  std::function<void(config::WindowConfig&)> adjust_main;
};

// The child: builds the application, waits for the page, runs `driver` on a
// thread of its own and ends the process with status 0.
[[noreturn]] inline void run_window_app(WindowApp setup, std::function<void(const AppHandle&, Page&)> driver) {
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("vtest", fixed_page(kWindowPage));
  auto window = window_config("main");
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
  window.width = 800;
  window.height = 600;
  if (setup.adjust_main) setup.adjust_main(window);
  Context context = make_context({window});
  context.acl = window_acl(setup.extra_grants);
  App app = built_or_exit(builder.build(std::move(context)));
  for (auto& plugin : setup.plugins) {
    if (auto added = app.handle().plugin(std::move(plugin)); !added) {
      say("plugin failed: %s", added.error().message().c_str());
      std::_Exit(2);
    }
  }
  drive_pages(std::move(app), {.title = "window page"},
              [driver = std::move(driver)](const AppHandle& handle, const auto& webviews) {
                Page page(webviews.front());
                driver(handle, page);
              });
}

// A window command from the page: "ok <JSON>" or "error <JSON>".
inline std::string window_call(const Page& page, const std::string& command, const std::string& args = "{}") {
  return page.invoke("plugin:window|" + command, args);
}

// Whether `condition` held within `timeout`, polled.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 10s) {
  return wait_for_condition(condition, timeout);
}

// A scenario's report: one "key value" line each, and "(exit)" with how the
// child ended (its status, or "signal N").
inline std::map<std::string, std::string> report_of(const ScenarioResult& result) {
  std::map<std::string, std::string> report;
  for (const auto& line : lines(result.out)) {
    auto space = line.find(' ');
    report[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  report["(exit)"] = result.exited ? std::to_string(result.status) : "signal " + std::to_string(result.signal);
  return report;
}

// An answer once it equals `wanted`, or the last one.
template <class Ask>
std::string answer_until_value(Ask ask, const std::string& wanted, std::chrono::milliseconds timeout = 10s) {
  std::string answer;
  eventually([&] { return (answer = ask()) == wanted; }, timeout);
  return answer;
}

// The runtime's handle on a registered window, for reading GTK directly.
inline runtime::WindowDispatcher window_of(const AppHandle& app, const std::string& label) {
  auto window = app.manager().get_window(label);
  return app.runtime().window(window ? window->id() : ~0u);
}

}  // namespace veloro::test
