// The Veloro API example's compiled-in table against its page: the page
// offers exactly the commands the table grants, each is granted to the
// example's own pages in any window and webview, and nothing at all is
// granted to a remote page. The page's list is read by running the page's
// own commands.js, as compiled in, in a JavaScriptCore context.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <expected>
#include <set>

#include "ipc/authority/command_authority.hpp"
#include "plugins/app/app_commands.hpp"
#include "plugins/event/event_commands.hpp"
#include "plugins/image/image_commands.hpp"
#include "plugins/path/path_commands.hpp"
#include "plugins/menu/menu_commands.hpp"
#include "plugins/webview/webview_commands.hpp"
#include "plugins/window/window_commands.hpp"
#include "veloro_api_context/context.hpp"

namespace veloro::test {
namespace {

// plugin -> [{ command, args }] as the page's script builds it.
std::expected<nlohmann::json, std::string> page_command_list(const Context& context) {
  auto script = context.assets->get("/commands.js");
  if (!script) return std::unexpected("no /commands.js among the compiled-in assets");
  JSCContext* js = jsc_context_new();
  JSCValue* ran = jsc_context_evaluate(js, reinterpret_cast<const char*>(script->data()), script->size());
  g_clear_object(&ran);
  std::string text;
  if (JSCException* exception = jsc_context_get_exception(js)) {
    text = std::string("commands.js threw: ") + jsc_exception_get_message(exception);
  } else {
    JSCValue* list = jsc_context_evaluate(js, "JSON.stringify(globalThis.VELORO_API_COMMANDS)", -1);
    char* json = jsc_value_to_string(list);
    text = json ? json : "";
    g_free(json);
    g_object_unref(list);
  }
  bool failed = jsc_context_get_exception(js) != nullptr;
  g_object_unref(js);
  if (failed) return std::unexpected(text);
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return std::unexpected("VELORO_API_COMMANDS is not an object: " + text);
  return parsed;
}

// Every "plugin:<plugin>|<command>" of the list, in list order, checking
// the shape of each entry on the way.
std::vector<std::string> command_strings(const nlohmann::json& list) {
  std::vector<std::string> commands;
  for (const auto& [plugin, entries] : list.items()) {
    EXPECT_TRUE(entries.is_array()) << plugin;
    if (!entries.is_array()) continue;
    for (const auto& entry : entries) {
      EXPECT_TRUE(entry.contains("command") && entry["command"].is_string()) << plugin << ": " << entry;
      EXPECT_TRUE(entry.contains("args") && entry["args"].is_object()) << plugin << ": " << entry;
      if (entry.contains("command") && entry["command"].is_string()) {
        commands.push_back("plugin:" + plugin + "|" + entry["command"].get<std::string>());
      }
    }
  }
  return commands;
}

TEST(VeloroApiTable, ThePageOffersExactlyTheGrantedCommands) {
  Context context = veloro_api::generated_context();
  auto list = page_command_list(context);
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> offered = command_strings(*list);

  std::multiset<std::string> offered_set(offered.begin(), offered.end());
  for (const auto& command : offered_set) EXPECT_EQ(offered_set.count(command), 1u) << command << " is offered twice";
  std::set<std::string> granted;
  for (const auto& [command, grants] : context.acl.allowed) granted.insert(command);
  for (const auto& command : offered_set) EXPECT_TRUE(granted.contains(command)) << command << " is offered, not granted";
  for (const auto& command : granted) EXPECT_TRUE(offered_set.contains(command)) << command << " is granted, not offered";

  // Every built-in plugin has its section.
  for (const char* plugin : {"window", "webview", "app", "path", "image", "menu", "event", "resources", "opener"}) {
    EXPECT_TRUE(list->contains(plugin)) << plugin;
  }
  // A command a plugin gains shows up here: its table and the page agree.
  for (const auto& [plugin, table] : {std::pair{"window", plugins::window::window_commands()},
                                      std::pair{"image", plugins::image::image_commands()},
                                      std::pair{"path", plugins::path::path_commands()},
                                      std::pair{"event", plugins::event::event_commands()},
                                      std::pair{"app", plugins::app::app_commands()},
                                      std::pair{"webview", plugins::webview::webview_commands()},
                                      std::pair{"menu", plugins::menu::menu_commands()}}) {
    for (const auto& name : table.names()) {
      std::string command = std::string("plugin:") + plugin + "|" + name;
      EXPECT_TRUE(offered_set.contains(command)) << command << " is a command, not offered";
    }
  }
}

TEST(VeloroApiTable, GrantsReachLocalPagesInEveryWindowAndNoRemotePage) {
  Context context = veloro_api::generated_context();
  auto list = page_command_list(context);
  ASSERT_TRUE(list) << list.error();
  auto authority = ipc::CommandAuthority::from_acl(context.acl);
  ASSERT_TRUE(authority) << authority.error().describe();

  struct Caller {
    const char* name;
    const char* window;
    const char* webview;
    CallOrigin origin;
    bool granted;
  };
  const Caller callers[] = {
      {"the main page", "main", "main", CallOrigin::local(), true},
      {"a local page in a window the page created", "second", "viewer", CallOrigin::local(), true},
      {"a remote page in the main window", "main", "main", CallOrigin::remote_page("https://example.com/"), false},
      {"a remote page in another window", "second", "viewer", CallOrigin::remote_page("https://evil.example/"), false},
  };
  for (const auto& command : command_strings(*list)) {
    for (const auto& caller : callers) {
      bool granted = authority->resolve(command, caller.window, caller.webview, caller.origin) != nullptr;
      EXPECT_EQ(granted, caller.granted) << command << " for " << caller.name;
    }
  }
  // Nothing in the table names a remote page, and nothing is denied.
  for (const auto& [command, grants] : context.acl.allowed) {
    for (const auto& grant : grants) EXPECT_FALSE(grant.remote) << command << " " << grant.url_pattern;
  }
  EXPECT_TRUE(context.acl.denied.empty());
}

}  // namespace
}  // namespace veloro::test
