// An application that asks for the global API object: its page uses
// window.__VELORO__ and loads no script of the API itself.
#include "page_api_global_context/context.hpp"
#include "plugins/builtins.hpp"
#include "runtime/fatal.hpp"

int main() {
  veloro::AppBuilder builder = veloro::app_builder();
  veloro::Context context = veloro::build_context_on_thread(page_api_test::global_context);
  auto result = builder.run(std::move(context));
  veloro::fatal("the global API application failed to start: " + result.error().describe());
}
