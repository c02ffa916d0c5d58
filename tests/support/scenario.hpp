#pragma once
// Runs a scenario in a child process of its own.
//
// The event loop ends its process, so every case that runs it runs in a
// forked child. The child's standard output and error are captured; a child
// that outlives the timeout is killed and reported as timed out, so a hung
// scenario fails instead of hanging the suite.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace veloro::test {

struct ScenarioResult {
  bool timed_out = false;
  bool exited = false;   // ended by exit(), not by a signal
  int status = -1;       // exit status when exited
  int signal = 0;        // terminating signal otherwise
  std::string out;
  std::string err;
};

// Forks; the child runs `body` (which normally never returns) and exits with 0 if it does.
ScenarioResult run_scenario(const std::function<void()>& body,
                            std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs a program with arguments and extra environment ("NAME=value").
ScenarioResult run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(60),
                           const std::function<void(int pid)>& while_running = nullptr);

// Checks `condition` until it holds or `timeout` passes; whether it held.
// The one place the support polls: for conditions with nothing to wait on
// (a file another process writes, a page's state read by evaluation).
bool wait_for_condition(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Blocks this thread until the process is ended by another one (the loop's
// exit), for at most `timeout`; then ends the process with status 8.
[[noreturn]] void wait_for_process_end(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The build tree's root (for test programs), from VELORO_TEST_BINARY_DIR.
std::string binary_dir();

// Lines of `text`, without their newlines.
std::vector<std::string> lines(const std::string& text);

}  // namespace veloro::test
