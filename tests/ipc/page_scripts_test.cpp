// The bridge's page scripts as text: every placeholder filled, the bundle's
// layout, and the per-webview list in injection order.
#include "ipc/page_scripts.hpp"
#include "plugins/event/event_script.hpp"
#include "plugins/path/path_script.hpp"
#include "plugins/window/window_script.hpp"

#include <gtest/gtest.h>

#include "core/events/listener_registry.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "ipc/page_script_rendering.hpp"
#include "plugins/builtins.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

using namespace veloro;

namespace {

// Twenty characters, the length that the builder's own key is checked to have below. The text will
// not turn up in a script by chance, so finding it means the key was written there.
constexpr const char* kKey = "0123456789abcdefghij";

// Searches for the two prefixes instead of full names, so a placeholder added later under either
// prefix is caught without touching this helper.
bool has_placeholder(const std::string& text) {
  return text.find("__TEMPLATE_") != std::string::npos || text.find("__RAW_") != std::string::npos;
}

// The search restarts one character after each match, so overlapping matches count separately:
// "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(PageScripts, InvokeInitializationCarriesTheKeyTheOsAndTheFetchCommand) {
  std::string script = ipc::render_invoke_initialization_script(kKey);
  EXPECT_FALSE(has_placeholder(script)) << script;
  EXPECT_TRUE(contains(script, ipc::process_ipc_message_function()));
  // Values arrive as JSON inside a single-quoted JavaScript string, hence the nested quotes:
  // JSON.parse('"linux"') yields the plain string linux. The expected text ties these tests to a
  // Linux build.
  EXPECT_TRUE(contains(script, R"(const osName = JSON.parse('"linux"'))"));
  EXPECT_TRUE(contains(script, R"(const fetchChannelDataCommand = JSON.parse('"plugin:__VELORO_CHANNEL__|fetch"'))"));
  // The key is written once, into a constant of the enclosing function.
  EXPECT_TRUE(contains(script, R"(const invokeKey = JSON.parse('"0123456789abcdefghij"'))"));
  // contains() would also pass with two copies of the key, so the number of occurrences is checked
  // as well.
  EXPECT_EQ(occurrences(script, kKey), 1u);
}

TEST(PageScripts, TheBuilderRendersTheInvokeScriptWithItsOwnKey) {
  // This key comes from the builder, not from the test, so the expected script is rendered from
  // whatever key the builder reports.
  AppBuilder builder = app_builder();
  ASSERT_EQ(builder.invoke_key().size(), 20u);
  EXPECT_EQ(builder.invoke_initialization_script(), ipc::render_invoke_initialization_script(builder.invoke_key()));
}

TEST(PageScripts, InsertedTextsHoldNoPlaceholderSoTheFillOrderCannotMatter) {
  // Raw fills go in before the template fills of the same script; that is
  // only safe because no inserted text carries a placeholder of its own.
  const std::string inserted[] = {ipc::process_ipc_message_function(), ipc::pattern_script(),
                                  ipc::ipc_dispatcher_script(), ipc::core_script(false, kKey),
                                  ListenerRegistry::delivery_function_script(), ListenerRegistry::unlisten_js("event", "eventId"),
                                  ipc::kFreezePrototypeScript};
  for (const auto& text : inserted) EXPECT_FALSE(has_placeholder(text)) << text;
}

TEST(PageScripts, EachTemplateIsFilledWithItsValues) {
  // name labels a failure. parts are fragments that must each occur somewhere in script; their
  // order and position are not checked.
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> parts;
  };
  // Fragments include the JavaScript around a value, so a value that lands in the wrong slot
  // fails. That is why metadata has a second row: with "main" for both labels a swap would go
  // unnoticed, while "win/1" and "view:2" tell the window from the webview.
  const Case cases[] = {
      {"pattern", ipc::pattern_script(), {R"(deepFreeze(JSON.parse('{"pattern":"brownfield"}')))"}},
      {"ipc dispatcher", ipc::ipc_dispatcher_script(), {R"(const isolationOrigin = JSON.parse('""'))"}},
      {"core over http",
       ipc::core_script(false, kKey),
       {R"(const osName = JSON.parse('"linux"'))", R"(const protocolScheme = JSON.parse('"http"'))"}},
      {"core over https", ipc::core_script(true, kKey), {R"(const protocolScheme = JSON.parse('"https"'))"}},
      {"metadata",
       ipc::metadata_script("main", "main"),
       {R"(currentWindow: { label: "main" })", R"(currentWebview: { label: "main" })"}},
      {"metadata of other labels",
       ipc::metadata_script("win/1", "view:2"),
       {R"(currentWindow: { label: "win/1" })", R"(currentWebview: { label: "view:2" })"}},
      {"path plugin", plugins::path::page_script(), {R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"}},
      {"event plugin",
       plugins::event::page_script(),
       {"unregisterListener: (event, eventId) => " + ListenerRegistry::unlisten_js("event", "eventId")}},
      {"window plugin", plugins::window::page_script(), {R"(const osName = JSON.parse('"linux"'))"}},
      {"zoom hotkeys", ipc::zoom_hotkeys_script(), {R"(const osName = JSON.parse('"linux"'))"}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(has_placeholder(c.script)) << c.name << "\n" << c.script;
    for (const auto& part : c.parts) EXPECT_TRUE(contains(c.script, part)) << c.name << ": " << part << "\n" << c.script;
  }
  // The core script has no key placeholder, so the key never lands in it.
  EXPECT_FALSE(contains(ipc::core_script(false, kKey), kKey));
}

TEST(PageScripts, TheBundleWrapsItsFiveSlotsInOrderWithBlankLinesBetween) {
  const std::string delivery = ListenerRegistry::delivery_function_script();
  // Everything after the freeze slot is the same with and without freezing, so both expectations
  // share this text. The slots are separated by a blank line, and the last one is followed by a
  // single newline before the function closes.
  const std::string middle = ipc::pattern_script() + "\n\n" + ipc::ipc_dispatcher_script() + "\n\n" +
                             ipc::core_script(false, kKey) + "\n\n" + delivery + "\n})()\n";
  // Without freezing the first slot is empty but its separators stay: one newline after the brace,
  // nothing, then the two of the blank line, which makes three in a row.
  EXPECT_EQ(ipc::bundle_script(false, kKey, false), ";(function () {\n\n\n" + middle);
  EXPECT_EQ(ipc::bundle_script(false, kKey, true), ";(function () {\nObject.freeze(Object.prototype)\n\n" + middle);
  // The first argument selects https and has to reach the core script, whose text differs in the
  // protocol scheme.
  EXPECT_TRUE(contains(ipc::bundle_script(true, kKey, false), ipc::core_script(true, kKey)));
}

TEST(PageScripts, PluginScriptsRunInAFunctionOfTheirOwn) {
  // Inside the function a top-level let stays local. In the shared global scope a second plugin
  // script declaring the same name would be a syntax error.
  EXPECT_EQ(ipc::wrap_plugin_script("let x = 1"), "(function () { let x = 1 })();");
}

TEST(PageScripts, TheBuiltInPluginsCarryTheirScriptsForTheTopFrameOnly) {
  BuiltinParts parts = builtin_parts();
  std::map<std::string, std::optional<PluginScript>> scripts;
  // Keyed by plugin name, with an empty optional for a plugin that brings no script.
  for (const auto& plugin : parts.plugins()) scripts[std::string(plugin->name())] = plugin->initialization_script_with_frames();
  // An assertion that stops the test, because the lines below dereference these three optionals.
  ASSERT_TRUE(scripts["path"] && scripts["event"] && scripts["window"]);
  EXPECT_EQ(scripts["path"]->text, plugins::path::page_script());
  EXPECT_EQ(scripts["event"]->text, plugins::event::page_script());
  EXPECT_EQ(scripts["window"]->text, plugins::window::page_script());
  for (const char* name : {"path", "event", "window"}) EXPECT_TRUE(scripts[name]->main_frame_only) << name;
  for (const char* name : {"webview", "app", "resources", "image", "menu"}) EXPECT_FALSE(scripts[name]) << name;
  EXPECT_EQ(parts.bridge.zoom_hotkeys_script, ipc::zoom_hotkeys_script());
}

// The list needs a built application (and so GTK), hence a process of its own.
// The global API scripts, when the application has them, come last, each as
// it is and in the top frame only.
TEST(PageScripts, AWebviewGetsTheBridgeThenThePluginScriptsInStoreOrder) {
  // The setting is fixed when the application is built, so each value gets a scenario process and
  // an application of its own.
  for (bool freeze_prototype : {false, true}) {
    auto result = test::run_scenario([freeze_prototype] {
      AppBuilder builder = app_builder();
      builder.plugin(PluginBuilder("probe").js_init_script("window.probe = 1").build());
      // The false makes this script run in subframes too. The probe plugin leaves the argument out
      // and is expected in the top frame only, so the two cover the default and the explicit
      // choice.
      builder.plugin(PluginBuilder("everywhere").js_init_script("window.everywhere = 1", false).build());
      Context context = test::make_context();
      context.config.security.freeze_prototype = freeze_prototype;
      context.global_api_scripts = {"window.globalFirst = 1", "window.globalSecond = 2"};
      auto app = builder.build(std::move(context));
      // A status of its own, so that a failed build fails the status check below.
      if (!app) std::_Exit(2);
      AppManager& manager = app->handle().manager();
      const std::string& key = manager.invoke_key();
      // The options name the webview first and the window second, while metadata_script takes the
      // window first; hence "view", "win" here and "win", "view" in the expected list.
      auto list = ipc::webview_scripts(app->handle(), WebviewScriptOptions{"view", "win", true});

      // Four bridge scripts come first, then the plugins added by the application, then the
      // built-in ones, then the global API scripts. Plugin scripts are wrapped in a function; the
      // global ones are compared unwrapped.
      std::vector<runtime::InitScript> expected = {
          {ipc::bootstrap_script(), true},
          {ipc::render_invoke_initialization_script(key), true},
          {ipc::metadata_script("win", "view"), true},
          {ipc::bundle_script(true, key, freeze_prototype), true},
          {ipc::wrap_plugin_script("window.probe = 1"), true},
          {ipc::wrap_plugin_script("window.everywhere = 1"), false},
          {ipc::wrap_plugin_script(plugins::path::page_script()), true},
          {ipc::wrap_plugin_script(plugins::event::page_script()), true},
          {ipc::wrap_plugin_script(plugins::window::page_script()), true},
          {"window.globalFirst = 1", true},
          {"window.globalSecond = 2", true},
      };
      std::printf("count %zu of %zu\n", list.size(), expected.size());
      // Bounded by both lengths, so a list that is too short is reported by the count line instead
      // of being read past its end.
      for (size_t i = 0; i < expected.size() && i < list.size(); ++i) {
        bool same = list[i].text == expected[i].text && list[i].main_frame_only == expected[i].main_frame_only;
        // A script that differs prints its first 200 characters, which then show up in the
        // comparison of lines.
        std::printf("script %zu %s\n", i, same ? "as expected" : list[i].text.substr(0, 200).c_str());
      }
      std::printf("invoke script is the manager's %d\n", list.size() > 1 && list[1].text == manager.invoke_initialization_script());
      // _Exit does not flush stdio buffers, so without this the printed lines could be lost.
      std::fflush(stdout);
      std::_Exit(0);
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    auto lines = test::lines(result.out);
    // Eleven is four bridge scripts, two application plugins, three built-in plugins and two
    // global scripts. A script added to the expected list changes this line and the loop bound
    // below.
    std::vector<std::string> want = {"count 11 of 11"};
    for (int i = 0; i < 11; ++i) want.push_back("script " + std::to_string(i) + " as expected");
    want.push_back("invoke script is the manager's 1");
    EXPECT_EQ(lines, want) << "freeze " << freeze_prototype << "\n" << result.err;
  }
}
