// A test application with Orbilo's compiled-in context that prints the run
// events it receives, one per line, so a test can check their order.
//
//   run_events_app wait            the window is closed from outside
//   run_events_app close           closes its own window once it is shown
//   run_events_app prevent-exit    closes its window, prevents the first exit
//                                  request, then asks to exit with code 3
#include <cstdio>
#include <string>

#include "core/app/lifecycle.hpp"
#include "orbilo_context/context.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"

using namespace veloro;

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "wait";
  AppBuilder builder = app_builder();
  builder.plugin(plugins::opener_plugin());
  auto app = builder.build(build_context_on_thread(orbilo::generated_context));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().message().c_str());
    return 2;
  }
  bool prevented = false;
  app->run([&](const AppHandle& handle, const RunEvent& event) {
    if (std::holds_alternative<run_event::MainEventsCleared>(event)) return;
    std::printf("%s\n", describe(event).c_str());
    std::fflush(stdout);
    if (std::holds_alternative<run_event::Ready>(event)) {
      std::printf("windows=%zu webviews=%zu\n", handle.manager().windows().size(), handle.manager().webviews().size());
      std::fflush(stdout);
      if (mode != "wait") (void)handle.manager().get_window("main")->dispatcher().close();
    }
    if (const auto* exit = std::get_if<run_event::ExitRequested>(&event)) {
      if (mode == "prevent-exit" && !prevented) {
        prevented = true;
        exit->signal.prevent();
        (void)handle.request_exit(3);
      }
    }
  });
}
