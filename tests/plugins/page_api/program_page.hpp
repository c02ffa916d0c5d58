#pragma once
// Runs a program of ours under WebDriver automation and answers what an
// asynchronous script in its page passed back. The page API tests drive real
// programs this way: their pages call real commands through the bridge.
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "support/program_sandbox.hpp"
#include "support/scenario.hpp"
#include "support/webdriver_client.hpp"

namespace veloro::test {

struct ProgramPage {
  bool session = false;   // the driver opened a session with the program
  bool ready = false;     // `ready` held in the page within its bound
  nlohmann::json answer;  // what the script passed back, null when nothing came
  std::string driver_output;
};

// Waits (bounded) until the synchronous `ready` script returns true, then runs
// the asynchronous `script`, whose last argument is its callback.
inline ProgramPage run_in_program_page(const std::string& program, const std::string& ready, const std::string& script) {
  using namespace std::chrono_literals;
  ProgramSandbox sandbox;
  int port = free_loopback_port();
  ProgramPage page;
  std::vector<std::string> env = sandbox.env();
  env.push_back("VELORO_WEBVIEW_AUTOMATION=true");
  auto driver = run_program("/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)}, env, 120s, [&](int pid) {
    WebDriverClient client(port);
    page.session = client.open_session(program, {}) == 200u && !client.session().empty();
    if (page.session) {
      page.ready = client.execute_until(ready, true, 30s);
      if (page.ready) page.answer = client.execute_async(script).value_or(nullptr);
      client.close_session();
    }
    ::kill(pid, SIGTERM);
  });
  page.driver_output = driver.out + driver.err;
  return page;
}

}  // namespace veloro::test
