// The real Orbilo program driven through WebDriver automation: with no
// network here, its main webview cannot reach the hosted web client and shows
// the French holding page in its place, at the hosted address. From that page
// (a remote page, as the hosted client is) every call of a built-in plugin
// command is refused by Orbilo's table.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/scenario.hpp"
#include "support/webdriver_client.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

// The calls the page makes, with arguments that would otherwise be valid.
const char* kCalls = R"js([
  ['plugin:event|listen', {event: 'x', target: {kind: 'Any'}, handler: 1}],
  ['plugin:event|emit', {event: 'x'}],
  ['plugin:window|set_title', {value: 'pwned'}],
  ['plugin:window|close', {}],
  ['plugin:webview|print', {}],
  ['plugin:app|version', {}],
  ['plugin:path|resolve_directory', {directory: 1}],
  ['plugin:image|new', {rgba: [0, 0, 0, 0], width: 1, height: 1}],
  ['plugin:menu|new', {kind: 'Menu'}],
  ['plugin:resources|close', {rid: 1}],
  ['plugin:opener|open_url', {url: 'https://example.com/'}],
  ['plugin:opener|reveal_item_in_dir', {paths: ['/etc/passwd']}],
])js";

TEST(OrbiloMainPage, HoldingPageAtTheHostedAddressAndEveryCommandRefused) {
  char pattern[] = "/tmp/orbilo-main-page-XXXXXX";
  std::filesystem::path home = ::mkdtemp(pattern);
  int port = free_loopback_port();
  unsigned opened = 0, closed = 0;
  bool holding_page = false;
  nlohmann::json location, answers;
  auto driver = run_program(
      "/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)},
      {"VELORO_WEBVIEW_AUTOMATION=true", "HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
       "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_CONFIG_HOME=" + (home / "config").string()},
      120s, [&](int pid) {
        WebDriverClient client(port);
        opened = client.open_session(binary_dir() + "/app/orbilo", {});
        if (!client.session().empty()) {
          holding_page = client.execute_until(
              "return document.body !== null && document.body.textContent.includes('Connexion à Orbilo en cours')",
              true, 30s);
          location = client.execute("return location.href").value_or(nullptr);
          answers = client.execute_async(std::string("const done = arguments[arguments.length - 1];\n") +
                                         "(async () => { const out = [];\n" + "for (const [command, args] of " +
                                         kCalls +
                                         ") {\n"
                                         "  try { await window.__VELORO_INTERNALS__.invoke(command, args); "
                                         "out.push(command + ': answered'); }\n"
                                         "  catch (e) { out.push(String(e)); } }\n"
                                         "return out; })().then(done, e => done('threw ' + e));")
                        .value_or(nullptr);
          closed = client.close_session();
        }
        ::kill(pid, SIGTERM);
      });
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);

  ASSERT_EQ(opened, 200u) << driver.out << driver.err;
  EXPECT_TRUE(holding_page) << driver.err;
  EXPECT_EQ(location, "https://app.orbilo.fr/");
  nlohmann::json expected = nlohmann::json::array();
  for (const char* command :
       {"plugin:event|listen", "plugin:event|emit", "plugin:window|set_title", "plugin:window|close",
        "plugin:webview|print", "plugin:app|version", "plugin:path|resolve_directory", "plugin:image|new",
        "plugin:menu|new", "plugin:resources|close", "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}) {
    expected.push_back(std::string("Command ") + command + " not allowed by ACL");
  }
  EXPECT_EQ(answers, expected) << driver.err;
  EXPECT_EQ(closed, 200u);
}

}  // namespace
}  // namespace veloro::test
