// The app plugin's commands called by real pages through the bridge: the
// answers about the application, the platform no-ops and their argument
// checks, the default window icon as fresh image resources that the image
// and window commands accept, and the application theme observed on GTK's
// own settings.
#include <gtest/gtest.h>

#include "plugins/app/app_commands.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/window/native_window.hpp"
#include "window_app_fixture.hpp"

namespace veloro::test {
namespace {

// Every app command, and closing resources, on top of the window app's
// grants; also a command the plugin does not have, so that the plugin
// itself answers for it.
std::vector<std::string> app_grants() {
  std::vector<std::string> grants{"plugin:resources|close", "plugin:app|app_quit"};
  // The names come from the plugin's own command table, so a command added there is granted here
  // without an edit to this list.
  for (const auto& name : plugins::app::app_commands().names()) grants.push_back("plugin:app|" + name);
  return grants;
}

// `args` is JavaScript source for the page to evaluate, not strict JSON: callers pass unquoted
// keys, single quotes and expressions such as `Array(17).fill(0)`. The answer comes back as one
// text, "ok " or "error " followed by the JSON of the value.
std::string app_call(const Page& page, const std::string& command, const std::string& args = "{}") {
  return page.invoke("plugin:app|" + command, args);
}

// Dumping the message through nlohmann::json adds the outer quotes and escapes inner ones, so a
// message holding `string "yes"` is expected as `string \"yes\"`, the same form in which the page
// reports an error.
std::string invalid(const std::string& command, const std::string& key, const std::string& message) {
  return "error " + nlohmann::json("invalid args `" + key + "` for command `" + command + "`: " + message).dump();
}

// A missing key is reported inside the same wrapper and so names command and key twice: "invalid
// args `uuid` for command `remove_data_store`: command remove_data_store missing required key
// uuid".
std::string missing(const std::string& command, const std::string& key) {
  return invalid(command, key, "command " + command + " missing required key " + key);
}

// Runs `driver` in a child with the app commands granted; its standard output.
ScenarioResult run_app_page(std::function<void(const AppHandle&, Page&)> driver) {
  auto result = run_scenario([&] { run_window_app({.extra_grants = app_grants()}, std::move(driver)); }, 90s);
  // These checks are EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
  // functions returning void. A failed child therefore still hands its output to the caller, whose
  // own comparisons then run too.
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0)
      << "status " << result.status << " signal " << result.signal << "\n" << result.out << result.err;
  return result;
}

// All cases run in order on one page of one child, and the parent matches answers to cases by
// position. The `remove_data_store` rows sit on the edges of the check: i * 17 for i from 0 to 15
// gives sixteen values from 0 to 255, the full u8 range, while fifteen zeros and 256 have the
// right length and fail only on the value.
TEST(AppCommands, AnswersAsThePageSeesThem) {
  struct Case {
    std::string command;
    std::string args;
    std::string answer;
  };
  // The test application: package "Test" 1.0.0, identifier dev.veloro.test,
  // a program file whose marker names no package type.
  const std::vector<Case> cases = {
      {"version", "{}", R"(ok "1.0.0")"},
      {"name", "{}", R"(ok "Test")"},
      {"veloro_version", "{}", R"(ok "2.11.5")"},
      {"identifier", "{}", R"(ok "dev.veloro.test")"},
      {"bundle_type", "{}", "ok null"},
      {"supports_multiple_windows", "{}", "ok true"},
      // Arguments nobody asked for are ignored.
      {"version", "{extra: 1}", R"(ok "1.0.0")"},
      // Nothing to do on Linux, once the arguments have been read.
      {"app_show", "{}", "ok null"},
      {"app_hide", "{}", "ok null"},
      {"fetch_data_store_identifiers", "{}", "ok []"},
      {"set_dock_visibility", "{visible: false}", "ok null"},
      {"set_dock_visibility", "{}", missing("set_dock_visibility", "visible")},
      {"set_dock_visibility", "{visible: null}",
       invalid("set_dock_visibility", "visible", "invalid type: null, expected a boolean")},
      {"set_dock_visibility", "{visible: 'yes'}",
       invalid("set_dock_visibility", "visible", R"(invalid type: string "yes", expected a boolean)")},
      {"remove_data_store", "{uuid: [...Array(16).keys()].map(i => i * 17)}", "ok null"},
      {"remove_data_store", "{}", missing("remove_data_store", "uuid")},
      {"remove_data_store", "{uuid: [1, 2, 3]}",
       invalid("remove_data_store", "uuid", "invalid length 3, expected an array of length 16")},
      {"remove_data_store", "{uuid: Array(17).fill(0)}",
       invalid("remove_data_store", "uuid", "invalid length 17, expected an array of length 16")},
      {"remove_data_store", "{uuid: [...Array(15).fill(0), 256]}",
       invalid("remove_data_store", "uuid", "invalid value: integer `256`, expected u8")},
      {"remove_data_store", "{uuid: 'f81d4fae-7dec-11d0-a765-00a0c91e6bf6'}",
       invalid("remove_data_store", "uuid",
               R"(invalid type: string "f81d4fae-7dec-11d0-a765-00a0c91e6bf6", expected an array of length 16)")},
      {"set_app_theme", "{theme: 'Dark'}",
       invalid("set_app_theme", "theme", "unknown variant `Dark`, expected `light` or `dark`")},
      {"set_app_theme", "{theme: true}",
       invalid("set_app_theme", "theme", "invalid type: boolean `true`, expected a string")},
      {"app_quit", "{}", R"(error "Command app_quit not found")"},
  };

  auto result = run_app_page([&](const AppHandle&, Page& page) {
    for (const auto& c : cases) say("%s", app_call(page, c.command, c.args).c_str());
  });
  auto answers = lines(result.out);
  // This has to stop the test on a mismatch: the loop below indexes `answers` by case number and
  // would read past its end if the child had printed fewer lines.
  ASSERT_EQ(answers.size(), cases.size()) << result.out << result.err;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(answers[i], cases[i].answer) << cases[i].command << " " << cases[i].args;
  }
}

// "key value" lines of a child's output.
std::map<std::string, std::string> answers_by_key(const std::string& out) {
  std::map<std::string, std::string> report;
  for (const auto& line : lines(out)) {
    // Only the first space splits the line, so "first ok 7" gives key "first" and value "ok 7". A
    // line without a space becomes a key with an empty value, and a repeated key keeps its last
    // value.
    auto space = line.find(' ');
    report[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return report;
}

TEST(AppCommands, EachDefaultIconCallMakesItsOwnImageResource) {
  auto result = run_app_page([](const AppHandle& app, Page& page) {
    std::string first = app_call(page, "default_window_icon");
    std::string second = app_call(page, "default_window_icon");
    say("first %s", first.c_str());
    say("second %s", second.c_str());
    // Cutting three characters below is only right for an "ok " answer. After an error the driver
    // stops here, the later keys are never printed, and the parent's lookups yield empty strings
    // that fail their comparisons.
    if (!first.starts_with("ok ") || !second.starts_with("ok ")) return;
    std::string first_id = first.substr(3), second_id = second.substr(3);
    say("distinct %s", first_id != second_id ? "yes" : "no");

    // Both are images of this page, with the icon's own pixels.
    for (const auto& [name, id] : {std::pair{"first", first_id}, std::pair{"second", second_id}}) {
      say("%s-size %s", name, page.invoke("plugin:image|size", "{rid: " + id + "}").c_str());
      // The page checks the bytes itself and returns a short sentence, so the pixel data never has
      // to be printed and parsed.
      say("%s-pixels %s", name,
          page.run_async("const v = await window.__VELORO_INTERNALS__.invoke('plugin:image|rgba', {rid: " + id +
                         "}); return v.length + ' bytes, all 128: ' + v.every(b => b === 128)")
              .c_str());
    }

    // Either one becomes the window's icon on GTK.
    auto icon_size = [&] {
      // The pixbuf still belongs to the window, so it is turned into text inside the callback and
      // not released. "none" means the window has no icon; "?" means the read gave no value.
      return window_of(app, "main")
          .read<std::string>([](runtime::NativeWindow& w) {
            GdkPixbuf* icon = gtk_window_get_icon(w.gtk_window());
            return icon ? std::to_string(gdk_pixbuf_get_width(icon)) + "x" + std::to_string(gdk_pixbuf_get_height(icon))
                        : std::string("none");
          })
          .value_or("?");
    };
    say("icon-before %s", icon_size().c_str());
    say("set-first %s", window_call(page, "set_icon", "{value: " + first_id + "}").c_str());
    // The outcome of the wait is not tested here. The size is read again on the next line, and a
    // change that never came shows up as a mismatch in the parent.
    eventually([&] { return icon_size() == "32x32"; });
    say("icon-after %s", icon_size().c_str());

    // Closing one copy leaves the other usable.
    say("close-first %s", page.invoke("plugin:resources|close", "{rid: " + first_id + "}").c_str());
    // The id must now be refused even though the window was given its icon from this very
    // resource.
    say("first-closed %s", page.invoke("plugin:image|size", "{rid: " + first_id + "}").c_str());
    say("set-second %s", window_call(page, "set_icon", "{value: " + second_id + "}").c_str());
    say("second-still %s", page.invoke("plugin:image|size", "{rid: " + second_id + "}").c_str());
  });
  auto report = answers_by_key(result.out);
  EXPECT_TRUE(report["first"].starts_with("ok ")) << result.out;
  EXPECT_EQ(report["distinct"], "yes") << result.out;
  for (const char* name : {"first", "second"}) {
    EXPECT_EQ(report[std::string(name) + "-size"], R"(ok {"height":32,"width":32})") << name;
    // 32 x 32 pixels of four bytes each make 4096 bytes.
    EXPECT_EQ(report[std::string(name) + "-pixels"], "4096 bytes, all 128: true") << name;
  }
  EXPECT_EQ(report["set-first"], "ok null");
  EXPECT_EQ(report["icon-after"], "32x32");
  EXPECT_EQ(report["close-first"], "ok null");
  // Resource ids are not fixed, so the expected message is built from the id the child printed:
  // "ok 7" leads to "The resource id 7 is invalid."
  EXPECT_EQ(report["first-closed"],
            "error " + nlohmann::json("The resource id " + report["first"].substr(3) + " is invalid.").dump());
  EXPECT_EQ(report["set-second"], "ok null");
  EXPECT_EQ(report["second-still"], R"(ok {"height":32,"width":32})");
}

// The steps alternate between dark and light, so each one has to change GTK's setting and cannot
// pass on what the step before left behind.
TEST(AppCommands, AppThemeReachesGtkSettingsAndNullReturnsToTheSystemTheme) {
  auto result = run_app_page([](const AppHandle& app, Page& page) {
    auto prefers_dark = [&] {
      auto dark = app.runtime().query<bool>(
          [](runtime::ReplySender<bool> reply) { reply.send(runtime::app_prefers_dark_theme()); });
      // A query without an answer gives "?", which equals neither wanted value, so the wait below
      // goes on instead of taking it for light.
      return !dark ? std::string("?") : *dark ? std::string("dark") : std::string("light");
    };
    say("start %s", prefers_dark().c_str());
    // Each step: the call's answer, then what GTK prefers once it has changed.
    for (const auto& [step, args, wanted] : {std::tuple{"dark", "{theme: 'dark'}", "dark"},
                                             std::tuple{"null", "{theme: null}", "light"},
                                             std::tuple{"dark-again", "{theme: 'dark'}", "dark"},
                                             std::tuple{"light", "{theme: 'light'}", "light"},
                                             std::tuple{"dark-once-more", "{theme: 'dark'}", "dark"},
                                             std::tuple{"absent", "{}", "light"}}) {
      std::string answer = app_call(page, "set_app_theme", args);
      // The command's answer is kept before waiting, since GTK's setting may change only after the
      // call has returned.
      eventually([&] { return prefers_dark() == wanted; });
      say("%s %s -> %s", step, answer.c_str(), prefers_dark().c_str());
    }
  });
  auto report = answers_by_key(result.out);
  // The "null" and "absent" steps depend on this: going back to the system theme is only visible
  // as "light" because the child starts out light.
  EXPECT_EQ(report["start"], "light");
  EXPECT_EQ(report["dark"], "ok null -> dark");
  EXPECT_EQ(report["null"], "ok null -> light");
  EXPECT_EQ(report["dark-again"], "ok null -> dark");
  EXPECT_EQ(report["light"], "ok null -> light");
  EXPECT_EQ(report["dark-once-more"], "ok null -> dark");
  // Leaving `theme` out acts like null here, whereas `set_dock_visibility` answers a missing key
  // with an error.
  EXPECT_EQ(report["absent"], "ok null -> light");
}

}  // namespace
}  // namespace veloro::test
