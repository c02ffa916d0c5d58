/*
 * Runs a function or a program in a forked child and reports what it printed and how it ended,
 * within a time limit. spawn connects the child's standard output and error to two pipes, and
 * collect reads them while it watches for the child's end, then closes the read ends. The
 * remaining helpers split captured text, locate built programs and put bounds on waiting.
 */
#include "support/scenario.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <sstream>

namespace veloro::test {

namespace {

// Every test program and its children run without the accessibility bus:
// its warnings on standard error would vary with the machine.
[[maybe_unused]] const bool kNoAccessibilityBus = ::setenv("NO_AT_BRIDGE", "1", 0) == 0;

using Clock = std::chrono::steady_clock;

// Collects both pipes until the child ends or the deadline passes.
ScenarioResult collect(pid_t pid, int out_fd, int err_fd, std::chrono::milliseconds timeout,
                       const std::function<void(int)>& while_running) {
  ScenarioResult result;
  auto deadline = Clock::now() + timeout;
  bool out_open = true, err_open = true;
  // An empty callback counts as already done; run_scenario passes none.
  bool callback_done = !while_running;
  int status = 0;
  bool reaped = false;
  while (true) {
    // Called once, on this thread, before the first read; the time it takes counts towards the
    // deadline.
    if (!callback_done) {
      callback_done = true;
      while_running(pid);
    }
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    // The 50 ms bound brings the loop back to waitpid and the deadline even when the child is
    // silent.
    int n = ::poll(fds, 2, 50);
    char buffer[4096];
    for (int i = 0; i < 2 && n > 0; ++i) {
      // A closed pipe may report POLLHUP alone; reading still yields what is left in it, then 0 at
      // the end.
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
      } else {
        (i == 0 ? out_open : err_open) = false;
        fds[i].fd = -1;
      }
    }
    // A pid can be reaped once, so the flag stops further waits and `status` keeps the result for
    // the end.
    if (!reaped && ::waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    if (reaped && !out_open && !err_open) break;
    if (reaped && n == 0) {
      // Grandchildren may keep the pipes open; what the child wrote has been read.
      break;
    }
    if (Clock::now() > deadline) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      reaped = true;
      break;
    }
  }
  ::close(out_fd);
  ::close(err_fd);
  // Exit code 3 gives exited true, status 3, signal 0; death by SIGKILL gives exited false, status
  // -1, signal 9. After a timeout these fields keep their defaults.
  if (!result.timed_out) {
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

// The child leads its own process group, so that collect can kill its descendants with it. The
// parent must close its write ends, or its reads would never see the end of the output.
pid_t spawn(int out_pipe[2], int err_pipe[2], const std::function<void()>& child) {
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    child();
    // _exit does not flush stdio, and output to a pipe is buffered, so unflushed text would be
    // lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  return pid;
}

}  // namespace

ScenarioResult run_scenario(const std::function<void()>& body, std::chrono::milliseconds timeout) {
  int out_pipe[2], err_pipe[2];
  // The body works on a copy of this process's memory: its changes to variables do not come back,
  // just its output and exit status.
  pid_t pid = spawn(out_pipe, err_pipe, body);
  return collect(pid, out_pipe[0], err_pipe[0], timeout, nullptr);
}

ScenarioResult run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, std::chrono::milliseconds timeout,
                           const std::function<void(int)>& while_running) {
  int out_pipe[2], err_pipe[2];
  pid_t pid = spawn(out_pipe, err_pipe, [&] {
    // putenv keeps the pointer instead of copying; the strings stay alive until execv replaces the
    // process.
    for (const auto& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  });
  return collect(pid, out_pipe[0], err_pipe[0], timeout, while_running);
}

std::string binary_dir() {
  const char* dir = std::getenv("VELORO_TEST_BINARY_DIR");
  return dir ? dir : VELORO_BUILD_DIR;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // "a\n\nb\n" gives "a", "" and "b": empty lines are kept, and a final newline adds none.
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

bool wait_for_condition(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the polling interval
  }
  // One last check after the deadline, so a zero timeout still tests the condition once.
  return condition();
}

void wait_for_process_end(std::chrono::milliseconds timeout) {
  // Nothing fulfils this promise, so the wait lasts the whole timeout unless another thread ends
  // the process; getting past it is the failure, reported as exit code 8.
  std::promise<void> never;
  never.get_future().wait_for(timeout);
  std::fprintf(stderr, "the process was not ended within %lld ms\n", static_cast<long long>(timeout.count()));
  std::_Exit(8);
}

}  // namespace veloro::test
