// The real veloro-api program: its window as a window manager sees it, and
// its page driven through WebDriver automation the way a user fills in the
// forms. Calls made from the page reach their commands and come back with
// the commands' own answers, not the table's refusal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "plugins/page_api/program_page.hpp"
#include "support/program_sandbox.hpp"
#include "support/scenario.hpp"
#include "support/webdriver_client.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

std::string program() { return binary_dir() + "/examples/api/veloro-api"; }

TEST(VeloroApiProgram, OpensItsWindowAndEndsWithStatusZeroWhenClosed) {
  X11Client x11;
  ASSERT_TRUE(x11.connected()) << "needs an X display (run under xvfb-run)";
  ProgramSandbox sandbox;
  std::optional<X11Window> seen;
  auto result = run_program(program(), {}, sandbox.env(), 60s, [&](int pid) {
    seen = x11.wait_for("Veloro API", pid, 15s);
    if (seen) x11.request_close(seen->id);
  });
  ASSERT_TRUE(seen) << result.err;
  EXPECT_EQ(seen->width, 1000u);
  EXPECT_EQ(seen->height, 700u);
  ASSERT_FALSE(result.timed_out) << result.err;
  EXPECT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.status, 0) << result.err;
}

// Page-side helpers the checks below share. `submit` fills a command's form
// (when arguments are given), presses its Invoke button and waits for the
// answer to settle; `logged` waits for the event log to hold a text.
const char* kHelpers = R"js(
// Both give up after a bounded wait, so one lost answer cannot hide the others.
const giveUpAfter = (ms, resolve, value) => setTimeout(() => resolve(value), ms);
const submit = (command, args) => new Promise((resolve) => {
  giveUpAfter(10000, resolve, ['no answer', command]);
  const form = document.querySelector(`form[data-command="${command}"]`);
  if (!form) return resolve(['missing form', command]);
  if (args !== undefined) form.querySelector('textarea').value = args;
  const output = form.querySelector('.answer');
  delete output.dataset.state;
  const settled = () => ['ok', 'error', 'invalid'].includes(output.dataset.state);
  const observer = new MutationObserver(() => {
    if (settled()) { observer.disconnect(); resolve([output.dataset.state, output.textContent]); }
  });
  observer.observe(output, { attributes: true });
  form.querySelector('button').click();
});
const logged = (text) => new Promise((resolve) => {
  giveUpAfter(10000, resolve, false);
  const log = document.getElementById('event-log');
  const found = () => log.textContent.includes(text);
  if (found()) return resolve(true);
  const observer = new MutationObserver(() => { if (found()) { observer.disconnect(); resolve(true); } });
  observer.observe(log, { childList: true, subtree: true });
});
)js";

TEST(VeloroApiProgram, PageFormsGetTheCommandsOwnAnswers) {
  ProgramSandbox sandbox;
  int port = free_loopback_port();
  unsigned opened = 0, closed = 0;
  bool rendered = false;
  nlohmann::json page, answers;
  std::vector<std::string> env = sandbox.env();
  env.push_back("VELORO_WEBVIEW_AUTOMATION=true");
  auto driver = run_program("/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)}, env, 120s, [&](int pid) {
    WebDriverClient client(port);
    opened = client.open_session(program(), {});
    if (!client.session().empty()) {
      // One form per command of the page's list, built by the page's script.
      rendered = client.execute_until(
          "const forms = document.querySelectorAll('form.command').length;"
          "return typeof VELORO_API_COMMANDS === 'object' && forms > 100 &&"
          "  forms === Object.values(VELORO_API_COMMANDS).flat().length",
          true, 30s);
      page = client
                 .execute(
                     "return { origin: location.protocol + '//' + location.host,"
                     "  titlebar: getComputedStyle(document.querySelector('[data-veloro-drag-region]')).backgroundColor,"
                     "  where: document.getElementById('where').textContent }")
                 .value_or(nullptr);
      answers = client
                    .execute_async(std::string("const done = arguments[arguments.length - 1];\n") + kHelpers + R"js(
(async () => {
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective + ' ' + e.blockedURI));
  const out = {};
  out.close = await submit('plugin:resources|close', '{"rid": 4242}');
  out.listen = await submit('plugin:event|listen');
  out.emit = await submit('plugin:event|emit', '{"event": "api-demo", "payload": {"hello": "from the page"}}');
  out.heard = await logged('from the page');
  out.openFile = await submit('plugin:opener|open_url', '{"url": "file:///etc/passwd"}');
  out.badJson = await submit('plugin:path|join', '{paths: }');
  // The menu demo builds its menu bar from JavaScript and shows it.
  out.menuBar = await VELORO_API_MENUS.buildMenuBar().then((items) => items.map(([, id, kind]) => id + ' ' + kind),
                                                          (e) => 'threw ' + JSON.stringify(e));
  out.contextMenu = typeof (await VELORO_API_MENUS.buildContextMenu());
  out.violations = violations;
  return out;
})().then(done, (e) => done('threw ' + e));
)js")
                    .value_or(nullptr);
      closed = client.close_session();
    }
    ::kill(pid, SIGTERM);
  });

  ASSERT_EQ(opened, 200u) << driver.out << driver.err;
  EXPECT_TRUE(rendered) << driver.err;
  ASSERT_TRUE(page.is_object()) << driver.err;
  EXPECT_EQ(page.value("origin", ""), "veloro://localhost") << page;
  // The style sheet applied: the asset scheme's policy let it through.
  EXPECT_EQ(page.value("titlebar", ""), "rgb(29, 35, 48)") << page;
  EXPECT_EQ(page.value("where", ""), "window \"main\", webview \"main\"") << page;

  ASSERT_TRUE(answers.is_object()) << answers << driver.err;
  EXPECT_EQ(answers["close"], nlohmann::json({"error", "\"The resource id 4242 is invalid.\""}));
  ASSERT_EQ(answers["listen"].size(), 2u) << answers["listen"];
  EXPECT_EQ(answers["listen"][0], "ok") << answers["listen"];
  EXPECT_TRUE(nlohmann::json::parse(answers["listen"][1].get<std::string>(), nullptr, false).is_number_unsigned())
      << answers["listen"];
  EXPECT_EQ(answers["emit"], nlohmann::json({"ok", "null"}));
  EXPECT_EQ(answers["heard"], true);
  // The opener's default scope is in force: a file URL is refused by the
  // opener itself, not by the table.
  EXPECT_EQ(answers["openFile"], nlohmann::json({"error", "\"Not allowed to open url file:///etc/passwd\""}));
  ASSERT_EQ(answers["badJson"].size(), 2u) << answers["badJson"];
  EXPECT_EQ(answers["badJson"][0], "invalid");
  EXPECT_EQ(answers["menuBar"], nlohmann::json({"file Submenu", "edit Submenu", "help Submenu"}));
  EXPECT_EQ(answers["contextMenu"], "number");
  // The bridge's calls went through under the page's policy. A call the
  // policy blocked would still be answered, over the fallback road, but its
  // violation is reported while the call is made, so the four calls that
  // follow the first one fence it.
  EXPECT_EQ(answers["violations"], nlohmann::json::array());
  EXPECT_EQ(closed, 200u);
}

// The page runs on the page API in either of its forms: the ES module its
// frontend build ships next to it, or (with "?api=global") the global object
// the application asks for. Each drives the page end to end: forms answered by
// the commands, failures as the system's message, events heard, a channel
// taken by a command, and the menu classes building a menu bar.
class VeloroApiPageForms : public testing::TestWithParam<std::string> {};

TEST_P(VeloroApiPageForms, DriveThePageEndToEnd) {
  const std::string form = GetParam();
  // The page starts on the module form; the global form is asked for once,
  // by reloading with the query, and the wait holds until the page says so.
  std::string ready = "const form = document.body && document.body.dataset.apiForm;"
                      "if (form === '" + form + "') return true;"
                      "if (form === 'module' && '" + form + "' === 'global' && !location.search)"
                      "  location.search = '?api=global';"
                      "return false";
  auto page = run_in_program_page(program(), ready, std::string("const done = arguments[arguments.length - 1];\n") +
                                                        kHelpers + R"js(
(async () => {
  const { form, api } = VELORO_API_PAGE;
  const out = { form, global: api === window.__VELORO__ };
  out.close = await submit('plugin:resources|close', '{"rid": 4242}');
  out.listen = (await submit('plugin:event|listen'))[0];
  out.emit = await submit('plugin:event|emit', `{"event": "api-demo", "payload": "from the ${form} page"}`);
  out.heard = await logged(`from the ${form} page`);
  // A "$channel" argument is a page API channel, taken by the command.
  const created = await submit('plugin:menu|new', '{"kind": "Menu", "handler": "$channel"}');
  out.channel = [created[0], Array.isArray(JSON.parse(created[1]))];
  out.menuBar = await VELORO_API_MENUS.buildMenuBar().then((items) => items.map(([, id, kind]) => id + ' ' + kind),
                                                          (e) => 'threw ' + e.message);
  // Failures reach the page as Error objects with the system's message.
  out.refused = await api.window.getCurrentWindow().setTitle(42).then(() => 'resolved',
                                                                     (e) => [e instanceof Error, e.message]);
  out.where = document.getElementById('where').textContent;
  return out;
})().then(done, (e) => done('threw ' + e));
)js");
  ASSERT_TRUE(page.session) << page.driver_output;
  ASSERT_TRUE(page.ready) << page.driver_output;
  const nlohmann::json& out = page.answer;
  ASSERT_TRUE(out.is_object()) << out << page.driver_output;
  EXPECT_EQ(out["form"], form);
  EXPECT_EQ(out["global"], form == "global");
  EXPECT_EQ(out["close"], nlohmann::json({"error", "\"The resource id 4242 is invalid.\""}));
  EXPECT_EQ(out["listen"], "ok");
  EXPECT_EQ(out["emit"], nlohmann::json({"ok", "null"}));
  EXPECT_EQ(out["heard"], true);
  EXPECT_EQ(out["channel"], nlohmann::json({"ok", true}));
  EXPECT_EQ(out["menuBar"], nlohmann::json({"file Submenu", "edit Submenu", "help Submenu"}));
  ASSERT_TRUE(out["refused"].is_array()) << out["refused"];
  EXPECT_EQ(out["refused"][0], true);
  EXPECT_TRUE(out["refused"][1].get<std::string>().starts_with("invalid args `value` for command `set_title`"))
      << out["refused"];
  EXPECT_EQ(out["where"], "window \"main\", webview \"main\"");
}

INSTANTIATE_TEST_SUITE_P(Forms, VeloroApiPageForms, testing::Values("module", "global"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace veloro::test
