// Routing: command strings split into plugin and command, the texts of
// commands that nobody has, the application's own handler, commands that run
// on workers, and callback ids pairing replies with calls when many calls are
// in flight on both roads.
#include <gtest/gtest.h>

#include "ipc/routing/router.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// Tests command routing first as plain string splitting and then through a page that sends real
// calls. Apart from the splitting cases, the work happens in run_ipc_scenario: its callback drives
// the page and prints one line per outcome with say, and the test afterwards looks for those lines
// in the captured output. IpcAppOptions decides beforehand which commands pass the access check
// and what the application's own handler answers.
TEST(Router, SplitsCommandStrings) {
  struct Case {
    const char* full;
    bool plugin;
    const char* plugin_name;
    const char* command;
  };
  // The prefix is matched with its case, so "Plugin:window|x" is an ordinary command. After the
  // prefix the text is cut at the bars and a third piece is dropped: "plugin:a||b" yields plugin
  // "a" and the empty piece between the bars as its command.
  for (const Case& c : std::initializer_list<Case>{
           {"plugin:window|set_title", true, "window", "set_title"},
           {"plugin:window|set_title|third", true, "window", "set_title"},
           {"plugin:window", true, "window", ""},
           {"plugin:|x", true, "", "x"},
           {"plugin:", true, "", ""},
           {"plugin:a||b", true, "a", ""},
           {"greet", false, "", "greet"},
           {"Plugin:window|x", false, "", "Plugin:window|x"},
           {"", false, "", ""},
       }) {
    auto name = ipc::split_command(c.full);
    EXPECT_EQ(name.plugin, c.plugin) << c.full;
    EXPECT_EQ(name.plugin_name, c.plugin_name) << c.full;
    EXPECT_EQ(name.command, c.command) << c.full;
  }
}

TEST(Router, TextsOfCommandsNobodyHas) {
  IpcAppOptions options;
  // These strings are granted so that the access check lets them through and the reply text comes
  // from the router.
  for (const char* extra : {"plugin:nope|x", "plugin:probe|echo|third", "plugin:probe", "plugin:|x"}) {
    options.granted.push_back(extra);
  }
  // Taking the grant away makes the access check answer for a command that the probe plugin does
  // have.
  std::erase(options.granted, "plugin:probe|fail");
  // Returning false tells the router that the command was not handled, which gives do_it its "not
  // found" text. The handler returns true after it has resolved the call.
  options.invoke_handler = [](CommandCall& call) {
    if (call.command() != "greet") return false;
    call.resolver().resolve("hello");
    return true;
  };
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        for (const char* command : {"plugin:nope|x", "plugin:probe|missing", "plugin:probe|echo|third", "plugin:probe",
                                    "plugin:|x", "do_it", "greet", "plugin:probe|fail", "plugin:probe|echo_later"}) {
          // run_async hands back the finished reply as text, so the calls run one after another.
          say("%s => %s", command,
              page.run_async("return await post(" + js_string(command) +
                             ", {headers: ipcHeaders(), body: JSON.stringify({delayMs: 5})})")
                  .c_str());
        }
      },
      options);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // Failures carry status 200 as well; the second field tells ok from error. The double spaces
  // come from empty names: "plugin:probe" has no command and "plugin:|x" no plugin name.
  for (const char* line : {
           "plugin:nope|x => 200|error|application/json|\"plugin nope not found\"",
           "plugin:probe|missing => 200|error|application/json|\"Command missing not found\"",
           "plugin:probe|echo|third => 200|ok|application/json|{\"delayMs\":5}",
           "plugin:probe => 200|error|application/json|\"Command  not found\"",
           "plugin:|x => 200|error|application/json|\"plugin  not found\"",
           "do_it => 200|error|application/json|\"Command do_it not found\"",
           "greet => 200|ok|application/json|\"hello\"",
           "plugin:probe|fail => 200|error|application/json|\"Command plugin:probe|fail not allowed by ACL\"",
           "plugin:probe|echo_later => 200|ok|application/json|{\"delayMs\":5}",
       }) {
    EXPECT_TRUE(has_line(result, line)) << line << "\n" << result.out;
  }
}

// Each payload carries its index i, and a reply with another index or a rejection counts as 1, so
// "wrong 0" means that all 300 calls got their own answer. The delay steps down by one from call
// to call, since 7919 % 40 is 39: i = 1, 2, 3 wait 39, 38 and 37 ms, so later calls tend to finish
// first. On the fallback road even indexes set the blocked flag and odd ones do not, which mixes
// both reply forms in one batch.
TEST(Router, CallbackIdsPairRepliesWithCallsInFlight) {
  auto result = run_ipc_scenario([](PageDriver& page) {
    // Main road, through the bridge's invoke: 300 calls answered by workers
    // after random delays, so replies overtake each other.
    say("main road: %s",
        page.run_async(R"(
          const calls = [];
          for (let i = 0; i < 300; i++) {
            calls.push(window.__VELORO_INTERNALS__.invoke('plugin:probe|echo_later', {i, delayMs: (i * 7919) % 40})
              .then(v => v.i === i ? 0 : 1, () => 1));
          }
          const wrong = (await Promise.all(calls)).reduce((a, b) => a + b, 0);
          return 'wrong ' + wrong;
        )")
            .c_str());
    // Fallback road: the same with callback ids of our own choosing.
    say("fallback road: %s",
        page.run_async(R"(
          const I = window.__VELORO_INTERNALS__;
          const calls = [];
          for (let i = 0; i < 300; i++) {
            calls.push(new Promise(resolve => {
              const ok = I.transformCallback(v => resolve(v.i === i ? 0 : 1), true);
              const err = I.transformCallback(() => resolve(1), true);
              window.ipc.postMessage(JSON.stringify({cmd: 'plugin:probe|echo_later', callback: ok, error: err,
                payload: {i, delayMs: (i * 7919) % 40}, options: {customProtocolIpcBlocked: i % 2 === 0},
                __VELORO_INVOKE_KEY__: KEY}));
            }));
          }
          const wrong = (await Promise.all(calls)).reduce((a, b) => a + b, 0);
          return 'wrong ' + wrong;
        )")
            .c_str());
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  EXPECT_TRUE(has_line(result, "main road: wrong 0")) << result.out;
  EXPECT_TRUE(has_line(result, "fallback road: wrong 0")) << result.out;
}

}  // namespace
}  // namespace veloro::test
