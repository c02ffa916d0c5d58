#include "app/orbilo.hpp"

#include "orbilo_context/context.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "runtime/fatal.hpp"

namespace orbilo {

namespace {

// The hosted web client: the only origin that may ask for anything.
constexpr const char* kHostedOrigin = "https://app.orbilo.fr";

std::string question(const std::string& host, veloro::runtime::PermissionKind kind) {
  using veloro::runtime::PermissionKind;
  switch (kind) {
    case PermissionKind::Notifications:
      return host + " veut afficher des notifications";
    case PermissionKind::UserMedia:
      return host + " veut utiliser ta caméra et ton micro";
    case PermissionKind::Geolocation:
      return host + " veut connaître ta position";
    case PermissionKind::ClipboardRead:
      return host + " veut lire ton presse-papiers";
    case PermissionKind::WebsiteDataAccess:
      return host + " veut accéder à ses données sur ce site";
  }
  return host;
}

}  // namespace

veloro::runtime::PermissionPolicy permission_policy() {
  using veloro::runtime::PermissionKind;
  using veloro::runtime::PermissionRule;
  veloro::runtime::PermissionPolicy policy;
  policy.origins[kHostedOrigin] = {{PermissionKind::Notifications, PermissionRule::Grant},
                                   {PermissionKind::UserMedia, PermissionRule::Ask}};
  policy.texts = {question, "Autoriser", "Refuser"};
  return policy;
}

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
  // Its words promise that Orbilo keeps trying: it does, on the framework's backoff.
  builder.offline_retry();
  builder.permissions(permission_policy());

  auto result = builder.run(std::move(context));
  veloro::fatal("erreur au démarrage de l'application Orbilo: " + result.error().describe());
}

}  // namespace orbilo
