// Orbilo's own table grants nothing: whatever a page calls, on any built-in
// plugin, is refused before it runs with the table's refusal text. Only the
// channel plugin's fetch, which carries answers back, is exempt from the
// table, and it answers an unknown channel with its own error.
#include <gtest/gtest.h>

#include "orbilo_context/context.hpp"
#include "plugins/opener_app_fixture.hpp"

namespace veloro::test {
namespace {

const char* kPage = "<!doctype html><title>opener page</title><p>Orbilo</p>";

// Commands of every built-in plugin, with arguments that would be valid.
struct Call {
  const char* command;
  const char* args;
};
const Call kCalls[] = {
    {"plugin:event|listen", "{event: 'x', target: {kind: 'Any'}, handler: 1}"},
    {"plugin:event|unlisten", "{event: 'x', eventId: 0}"},
    {"plugin:event|emit", "{event: 'x', payload: 1}"},
    {"plugin:event|emit_to", "{target: {kind: 'App'}, event: 'x'}"},
    {"plugin:window|set_title", "{value: 'pwned'}"},
    {"plugin:window|close", "{}"},
    {"plugin:window|get_all_windows", "{}"},
    {"plugin:window|create", "{options: {label: 'other'}}"},
    {"plugin:webview|print", "{}"},
    {"plugin:webview|create_webview_window", "{options: {label: 'other'}}"},
    {"plugin:webview|clear_all_browsing_data", "{}"},
    {"plugin:app|version", "{}"},
    {"plugin:app|identifier", "{}"},
    {"plugin:app|remove_data_store", "{uuid: []}"},
    {"plugin:path|resolve_directory", "{directory: 1}"},
    {"plugin:path|join", "{paths: ['a', 'b']}"},
    {"plugin:image|new", "{rgba: [0, 0, 0, 0], width: 1, height: 1}"},
    {"plugin:image|size", "{rid: 1}"},
    {"plugin:menu|new", "{kind: 'Menu'}"},
    {"plugin:menu|set_as_app_menu", "{rid: 1}"},
    {"plugin:resources|close", "{rid: 1}"},
    {"plugin:opener|open_url", "{url: 'https://example.com/'}"},
    {"plugin:opener|open_path", "{path: '/etc/passwd'}"},
    {"plugin:opener|reveal_item_in_dir", "{paths: ['/etc/passwd']}"},
    {"plugin:unknown|anything", "{}"},
};

TEST(OrbiloAcl, EveryBuiltInCommandIsRefusedBeforeItRuns) {
  StubPrograms stubs;
  stubs.add("xdg-open");
  auto result = run_scenario(
      [&] {
        run_opener_app({orbilo::generated_context().acl, stubs.bin(), kPage}, [](const AppHandle&, Page& page) {
          for (const auto& call : kCalls) say("%s: %s", call.command, page.invoke(call.command, call.args).c_str());
          say("title: %s", page.eval("document.title").value_or("?").c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  std::vector<std::string> expected;
  for (const auto& call : kCalls) {
    expected.push_back(std::string(call.command) + ": error \"Command " + call.command + " not allowed by ACL\"");
  }
  expected.push_back("title: \"opener page\"");
  EXPECT_EQ(lines(result.out), expected) << result.err;
  EXPECT_TRUE(stubs.opened(1, 500ms).empty()) << "nothing may open";
}

}  // namespace
}  // namespace veloro::test
