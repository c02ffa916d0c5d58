// The application the guide's "Testing end to end" chapter drives: a page
// with a form whose button asks the `greet` command for a greeting. It runs
// until its window is closed, like any application.
#include <string>

#include "core/app/app_builder.hpp"
#include "core/app/lifecycle.hpp"
#include "guide_greeter_context/context.hpp"
#include "ipc/call.hpp"
#include "plugins/builtins.hpp"

using namespace veloro;

bool commands(CommandCall& call) {
  if (call.command() != "greet") return false;
  const auto* body = std::get_if<nlohmann::json>(&call.body());
  std::string name = body ? body->value("name", "") : "";
  if (name.empty()) {
    call.resolver().reject(nlohmann::json("a greeting needs a name"));
  } else {
    call.resolver().resolve("Hello, " + name + "!");
  }
  return true;
}

int main() {
  AppBuilder builder = app_builder();
  builder.invoke_handler(commands);
  return builder.run(build_context_on_thread(guide::greeter_context)).has_value() ? 0 : 1;
}
