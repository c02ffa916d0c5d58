// The answers a real page gets from the event commands for good and bad
// arguments: the event-name rule with its exact message, the order in which
// arguments are read, and the readers' own messages.
#include <gtest/gtest.h>

#include "event_app_fixture.hpp"

namespace veloro::test {
namespace {

std::string refused(const std::string& command) {
  return "error " + nlohmann::json("invalid args `event` for command `" + command +
                                   "`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")
                        .dump();
}

std::string missing(const std::string& command, const std::string& key) {
  return "error " +
         nlohmann::json("invalid args `" + key + "` for command `" + command + "`: command " + command +
                        " missing required key " + key)
             .dump();
}

TEST(EventCommands, ArgumentsAsThePageSeesThem) {
  struct Case {
    std::string command;
    std::string args;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // Names: empty, built-in, every allowed sign, letters and digits beyond ASCII.
      {"emit", "{event: ''}", "ok null"},
      {"emit", "{event: 'veloro://drag-drop'}", "ok null"},
      {"emit", "{event: 'a/b:c-d_e', payload: {deep: [1]}}", "ok null"},
      {"emit", "{event: 'événement-数字٣'}", "ok null"},
      {"emit", "{event: 'has space'}", refused("emit")},
      {"emit", "{event: 'dot.ted'}", refused("emit")},
      {"emit", "{event: \"quo'te\"}", refused("emit")},
      {"emit_to", "{target: {kind: 'App'}, event: 'a b'}", refused("emit_to")},
      {"listen", "{event: 'a.b', target: {kind: 'Any'}, handler: 1}", refused("listen")},
      {"unlisten", "{event: 'a;b', eventId: 0}", refused("unlisten")},
      {"emit", "{event: 5}", "error \"invalid args `event` for command `emit`: invalid type: integer `5`, expected a "
                             "string\""},
      // Arguments are read in their order; the first failure answers.
      {"emit", "{}", missing("emit", "event")},
      {"emit_to", "{event: 'bad name'}", missing("emit_to", "target")},
      {"emit_to", "{target: {kind: 'Window'}, event: 'x'}",
       "error \"invalid args `target` for command `emit_to`: missing field `label`\""},
      {"emit_to", "{target: {kind: 'Nobody'}, event: 'x'}",
       "error \"invalid args `target` for command `emit_to`: unknown variant `Nobody`, expected one of `Any`, "
       "`AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`\""},
      {"listen", "{event: 'x', target: {kind: 'Any'}}", missing("listen", "handler")},
      {"listen", "{target: {kind: 'Any'}, handler: 1}", missing("listen", "event")},
      {"listen", "{event: 'x', target: {kind: 'Any'}, handler: -1}",
       "error \"invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32\""},
      {"unlisten", "{event: 'x'}", missing("unlisten", "eventId")},
      {"unlisten", "{eventId: 1}", missing("unlisten", "event")},
      // unlisten succeeds for unknown ids and events nobody listens to.
      {"unlisten", "{event: 'x', eventId: 4000000000}", "ok null"},
      {"unlisten", "{event: 'never', eventId: 0}", "ok null"},
      {"emit_to", "{target: {kind: 'Webview', label: 'nowhere'}, event: 'x', payload: null}", "ok null"},
      // The first listener of a fresh application is number 0, the next 1.
      {"listen", "{event: '', target: {kind: 'Any'}, handler: 1}", "ok 0"},
      {"listen", "{event: 'veloro://drag-drop', target: {kind: 'AnyLabel', label: 'main'}, handler: 2}", "ok 1"},
  };

  auto result = run_scenario(
      [&] {
        run_event_app({"main"}, [&](const AppHandle&, std::map<std::string, Page>& pages) {
          for (const auto& c : cases) say("%s", pages.at("main").invoke("plugin:event|" + c.command, c.args).c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  auto answers = lines(result.out);
  ASSERT_EQ(answers.size(), cases.size()) << result.out << result.err;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(answers[i], cases[i].answer) << cases[i].command << " " << cases[i].args;
  }
}

}  // namespace
}  // namespace veloro::test
