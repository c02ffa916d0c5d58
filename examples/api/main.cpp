// Veloro API: one window whose page can call every built-in command by hand.
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "runtime/fatal.hpp"
#include "veloro_api_context/context.hpp"

int main() {
  veloro::AppBuilder builder = veloro::app_builder();
  builder.plugin(veloro::plugins::opener_plugin());
  veloro::Context context = veloro::build_context_on_thread(veloro_api::generated_context);
  auto result = builder.run(std::move(context));
  veloro::fatal("Veloro API failed to start: " + result.error().describe());
}
