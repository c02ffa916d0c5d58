// A program names itself after its application, so that the desktop finds
// the application's entry and icon: WebKit's notifications, sent to a
// notification service of the test's own on a private session bus, say the
// application's name and point to the desktop entry named by its
// identifier, unless the program had named itself before. Real windows, a
// real page and WebKit's own notification path.
#include <gtest/gtest.h>

#include <thread>

#include "../runtime/notification_service.hpp"
#include "../runtime/webview_fixture.hpp"
#include "plugins/builtins.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro::test {
namespace {

struct IdentityCase {
  const char* name;
  const char* program_named;  // the name the program gave itself before the application, if any
  const char* expected;
};

std::vector<std::string> run_notifying_app(const IdentityCase& identity) {
  auto result = run_scenario(
      [&identity] {
        if (identity.program_named) g_set_prgname(identity.program_named);
        PrivateBus bus;
        NotificationService service(bus.address());
        // Lives until the process ends with the loop.
        auto* server = new LoopbackServer(
            {{"/", Page{.body = "<script>new Notification('Bonjour', {body: 'de la page'})</script>"}}});
        auto window = window_config("main", "Notifier");
        window.url = config::WebviewUrl{config::WebviewUrl::Kind::External, server->url("/")};
        Context context = make_context({window});
        context.config.identifier = "dev.veloro.notifier";
        context.config.product_name = "Notifier";
        std::string origin = server->url("/").substr(0, server->url("/").size() - 1);
        runtime::PermissionPolicy policy;
        policy.origins[origin] = {{runtime::PermissionKind::Notifications, runtime::PermissionRule::Grant}};
        AppBuilder builder = app_builder();
        builder.permissions(policy);
        auto app = builder.build(std::move(context));
        if (!app) std::_Exit(2);
        std::thread watcher;
        app->run([&](const AppHandle& handle, const RunEvent& event) {
          if (!std::holds_alternative<run_event::Ready>(event)) return;
          watcher = std::thread([&service, handle] {
            wait_until([&] { return !service.shown().empty(); }, 20s);
            (void)handle.request_exit(0);
          });
        });
        if (watcher.joinable()) watcher.join();
      },
      60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  return lines(result.out);
}

TEST(ApplicationIdentity, NotificationsNameTheApplicationAndItsDesktopEntry) {
  const IdentityCase cases[] = {
      {"named by the application", nullptr, "notify app=Notifier icon= summary=Bonjour body=de la page "
                                            "desktop-entry=dev.veloro.notifier"},
      {"named by the program", "org.example.named", "notify app=Notifier icon= summary=Bonjour body=de la page "
                                              "desktop-entry=org.example.named"},
  };
  for (const auto& identity : cases) {
    auto out = run_notifying_app(identity);
    EXPECT_NE(std::find(out.begin(), out.end(), identity.expected), out.end())
        << identity.name << ": " << testing::PrintToString(out);
  }
}

}  // namespace
}  // namespace veloro::test
