// Start-up: the build sequence, its failures and their messages on standard error.
#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

#include "app/orbilo.hpp"
#include "core/app/env.hpp"
#include "core/app/lifecycle.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "runtime/fatal.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

using namespace veloro;

namespace {

// Names come back in the order the store holds its plugins. They are copied into strings inside
// the callback, so the result doesn't depend on the store once with_plugins returns.
std::vector<std::string> store_names(AppManager& manager) {
  return manager.with_plugins([](PluginStore& store) {
    std::vector<std::string> names;
    for (const auto& plugin : store.plugins()) names.emplace_back(plugin->name());
    return names;
  });
}

// The comma goes in only once text is non-empty, so "first" and "second" give "first,second" and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

}  // namespace

// The child only builds the application and never runs its loop, so whatever it prints about the
// probe's setup must have happened during build. Its findings reach the assertions as text on
// standard output.
TEST(Startup, PluginsAreRegisteredAndInitialisedInTheirFixedOrder) {
  auto result = test::run_scenario([] {
    int setups = 0;
    bool env_managed_at_setup = false;
    AppBuilder builder = app_builder();
    builder.plugin(plugins::opener_plugin());
    // A plugin registered on the builder is first initialised in the last
    // pass, after every built-in plugin and the channel plugin.
    builder.plugin(PluginBuilder("probe")
                       .setup([&](const AppHandle& app, const nlohmann::json&) -> Result<void> {
                         // Counts calls instead of setting a flag, so a second initialisation of
                         // the same plugin would show as setups=2.
                         ++setups;
                         // Managed state is filled before the last pass.
                         env_managed_at_setup = app.try_state<Env>() != nullptr;
                         return {};
                       })
                       .build());
    auto app = builder.build(test::make_context());
    // Status 2 tells a failed build apart from a normal end; the status check below then fails.
    if (!app) std::_Exit(2);
    std::printf("store=%s\n", joined(store_names(app->handle().manager())).c_str());
    std::printf("setups=%d\n", setups);
    std::printf("env-managed-at-setup=%d\n", env_managed_at_setup);
    std::fflush(stdout);
  });
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.status, 0) << result.err;
  // Store order is registration order, not initialisation order: the builder's own plugins, opener
  // and probe, stand before the built-in ones. The "store=" prefix and the closing newline pin
  // both ends of the list, so an extra plugin anywhere fails the match.
  EXPECT_NE(result.out.find("store=opener,probe,path,event,window,webview,app,resources,image,menu,__VELORO_CHANNEL__\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("setups=1\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("env-managed-at-setup=1\n"), std::string::npos) << result.out;
}

// Each body ends its process, by exit or by abort, so every case gets its own child.
TEST(Startup, FailuresEndWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int status;  // -1: aborted
    // Compared as a prefix of standard error, so further output after the message is accepted.
    std::string message_start;
  };
  const Case cases[] = {
      {"context thread fails",
       [] { orbilo::run_with([]() -> Context { throw std::runtime_error("broken"); }); }, 101,
       "the generated Veloro `Context` panicked during creation\n"},
      {"plugin configuration of the wrong type",
       [] {
         orbilo::run_with([] {
           Context context = test::make_context();
           context.config.plugins["path"] = nlohmann::json{{"unexpected", true}};
           return context;
         });
       },
       -1,
       "erreur au démarrage de l'application Orbilo: PluginInitialization(\"failed to initialize plugin `path`: Error "
       "deserializing 'plugins.path' within your Veloro configuration: invalid type: map, expected unit\")\n"},
      {"invalid window label at Ready",
       [] {
         // The space in "bad label" is outside the permitted characters. The context itself is
         // built normally and the label is refused only later, during setup.
         orbilo::run_with([] { return test::make_context({test::window_config("bad label")}); });
       },
       -1,
       "Failed to setup app: runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` "
       "and `_`.\n"},
      {"runtime created off the main thread",
       [] {
         // The abort raised on the second thread takes down the whole process, so join does not
         // return in the passing case.
         std::thread([] { runtime::Runtime::create(std::nullopt, false); }).join();
       },
       -1, "Initializing the event loop outside of the main thread is a significant cross-platform compatibility hazard"},
  };
  for (const auto& c : cases) {
    auto result = test::run_scenario(c.body, std::chrono::seconds(30));
    ASSERT_FALSE(result.timed_out) << c.name;
    if (c.status < 0) {
      // An aborted child has no exit status to compare, so the signal is checked instead.
      EXPECT_EQ(result.signal, SIGABRT) << c.name << ": " << result.err;
    } else {
      EXPECT_TRUE(result.exited) << c.name;
      EXPECT_EQ(result.status, c.status) << c.name;
    }
    // If standard error is shorter than the expected text, substr returns all of it and the
    // comparison fails without throwing.
    EXPECT_EQ(result.err.substr(0, c.message_start.size()), c.message_start) << c.name << ": " << result.err;
  }
}

// Every way the context thread can end abnormally prints the line and exits
// with 101, in a child process of its own.
TEST(Startup, EveryFailureOfTheContextThreadPrintsThePanicLineAndExits101) {
  const std::string line = "the generated Veloro `Context` panicked during creation\n";
  struct Case {
    const char* name;
    std::function<Context()> make;
    // Compared in full, unlike the prefixes of the previous test, so a stray or repeated line
    // fails the case.
    std::string err;  // the whole of standard error
  };
  const Case cases[] = {
      {"std exception", []() -> Context { throw std::runtime_error("broken"); }, line},
      {"anything thrown", []() -> Context { throw 42; }, line},
      {"fatal error", []() -> Context { fatal("poisoned lock"); }, "poisoned lock\n" + line},
      {"exception through noexcept", []() -> Context {
         // The volatile pointer is read at run time, which keeps the compiler from working out
         // that the call throws. The exception cannot leave the noexcept lambda, so std::terminate
         // runs and no catch block further out sees it.
         static void (*volatile thrower)() = [] { throw std::logic_error("through noexcept"); };
         []() noexcept { thrower(); }();
         return test::make_context();
       }, line},
      {"thread exit", []() -> Context { pthread_exit(nullptr); }, line},
  };
  for (const auto& c : cases) {
    auto result = test::run_scenario([&] { orbilo::run_with(c.make); }, std::chrono::seconds(30));
    ASSERT_FALSE(result.timed_out) << c.name;
    EXPECT_TRUE(result.exited) << c.name << ": signal " << result.signal << " " << result.err;
    EXPECT_EQ(result.status, 101) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
  }
  // Once the context is built, a fatal error aborts again, and the terminate
  // handler is the one before.
  auto after = test::run_scenario([] {
    (void)build_context_on_thread([] { return test::make_context(); });
    // The same call inside the context thread exits with 101 and adds the panic line; here only
    // its own message and SIGABRT are expected.
    fatal("after the context");
  });
  EXPECT_EQ(after.signal, SIGABRT) << after.err;
  EXPECT_EQ(after.err, "after the context\n");
}

TEST(Startup, OnlyWindowsMarkedCreateAreBuiltInListOrder) {
  auto result = test::run_scenario([] {
    auto skipped = test::window_config("skipped");
    // The skipped window sits between the two others, so the expected "first,second" shows both
    // that it is left out and that list order is kept.
    skipped.create = false;
    // The hook and the run callback both hold this by reference, so it is declared ahead of the
    // builder and the application.
    std::vector<std::string> created;
    AppBuilder builder = app_builder();
    builder.plugin(PluginBuilder("probe")
                       .on_window_ready([&](const Window& window) { created.push_back(window.label()); })
                       .build());
    auto app = builder.build(test::make_context({test::window_config("first"), skipped, test::window_config("second")}));
    if (!app) std::_Exit(2);
    app->run([&](const AppHandle& handle, const RunEvent& event) {
      if (std::holds_alternative<run_event::Ready>(event)) {
        std::printf("created=%s\n", joined(created).c_str());
        std::printf("skipped-registered=%d\n", handle.manager().get_window("skipped").has_value());
        // _Exit does not flush stdio buffers, so without this flush the printed lines could be
        // lost.
        std::fflush(stdout);
        // Leaves from inside the callback, since the open windows would otherwise keep the loop
        // running.
        std::_Exit(0);
      }
    });
  });
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_NE(result.out.find("created=first,second\n"), std::string::npos) << result.out << result.err;
  EXPECT_NE(result.out.find("skipped-registered=0\n"), std::string::npos) << result.out;
}
