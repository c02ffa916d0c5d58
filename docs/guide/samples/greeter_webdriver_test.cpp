// The guide's end-to-end test: WebKitWebDriver starts the greeter program
// as its browser, and the test uses the page as a person would, typing a
// name and pressing the button, then reads what the page shows.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/program_sandbox.hpp"
#include "support/scenario.hpp"
#include "support/webdriver_client.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

// Types the `name` the script defines, presses the button and answers what
// #answer then shows; gives up after a bounded wait, so that a lost answer
// fails the test instead of hanging it.
const char* kGreet = R"js(
const done = arguments[arguments.length - 1];
const answer = document.getElementById('answer');
answer.textContent = '';
setTimeout(() => done('no answer'), 10000);
new MutationObserver(() => done(answer.textContent)).observe(answer, { childList: true });
document.getElementById('name').value = name;
document.querySelector('#greet button').click();
)js";

TEST(Greeter, AnswersThePageForm) {
  ProgramSandbox sandbox;
  int port = free_loopback_port();
  std::vector<std::string> env = sandbox.env();
  env.push_back("VELORO_WEBVIEW_AUTOMATION=true");  // lets the driver control the webview
  unsigned opened = 0;
  nlohmann::json greeted, refused;
  auto driver = run_program("/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)}, env, 60s, [&](int pid) {
    WebDriverClient client(port);
    opened = client.open_session(GUIDE_GREETER_APP, {});
    if (!client.session().empty()) {
      // The page is ready once its form is there.
      if (client.execute_until("return document.getElementById('greet') !== null", true, 15s)) {
        greeted = client.execute_async(std::string("const name = 'Ada';") + kGreet).value_or(nullptr);
        refused = client.execute_async(std::string("const name = '';") + kGreet).value_or(nullptr);
      }
      client.close_session();
    }
    ::kill(pid, SIGTERM);
  });
  ASSERT_EQ(opened, 200u) << driver.out << driver.err;
  EXPECT_EQ(greeted, "Hello, Ada!") << driver.err;
  EXPECT_EQ(refused, "a greeting needs a name") << driver.err;
}

}  // namespace
}  // namespace veloro::test
