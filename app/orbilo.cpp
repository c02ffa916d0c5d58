#include "app/orbilo.hpp"

#include "orbilo_context/context.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "runtime/fatal.hpp"

namespace orbilo {

std::optional<std::string> holding_page(const veloro::Context& context) {
  if (!context.assets) return std::nullopt;
  auto bytes = context.assets->get("/index.html");
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void run() { run_with(orbilo::generated_context); }

void run_with(const std::function<veloro::Context()>& make_context) {
  veloro::AppBuilder builder = veloro::app_builder();
  builder.plugin(veloro::plugins::opener_plugin());
  veloro::Context context = veloro::build_context_on_thread(make_context);

  // Without network the user sees the French holding page rather than
  // WebKit's English error page; its button retries the hosted address.
  std::optional<std::string> page = holding_page(context);
  builder.offline_page([page](const std::string&) { return page; });

  auto result = builder.run(std::move(context));
  veloro::fatal("erreur au démarrage de l'application Orbilo: " + result.error().describe());
}

}  // namespace orbilo
