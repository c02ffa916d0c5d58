#include "plugins/opener/detached_spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "runtime/text/split.hpp"

extern char** environ;

namespace veloro::plugins::opener {

namespace {

Error system_error(int code) { return Error::io(std::error_code(code, std::generic_category()).message()); }

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path, looked up on PATH the way a shell would, before the
// fork: the child may only call async-signal-safe functions.
std::expected<std::string, int> find_program(const std::string& program) {
  if (program.empty()) return std::unexpected(ENOENT);
  if (program.find('/') != std::string::npos) return program;
  const char* path_variable = std::getenv("PATH");
  std::string search = path_variable ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  int failure = ENOENT;
  for (std::string_view directory : runtime::split(search, ':')) {
    std::string candidate = (directory.empty() ? std::string(".") : std::string(directory)) + "/" + program;
    if (is_executable_file(candidate)) return candidate;
    if (::access(candidate.c_str(), F_OK) == 0) failure = EACCES;
  }
  return std::unexpected(failure);
}

// The inherited environment with the command's variables set.
std::vector<std::string> environment_for(const LaunchCommand& command) {
  std::map<std::string, std::string> overrides(command.env.begin(), command.env.end());
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    std::string name = text.substr(0, text.find('='));
    // Inherited entries that are overridden are left out, so the new value is not preceded by an
    // old one of the same name.
    if (!overrides.contains(name)) result.push_back(std::move(text));
  }
  for (const auto& [name, value] : overrides) result.push_back(name + "=" + value);
  return result;
}

// The result points into `strings`, which must stay alive and unchanged until exec. The closing
// null is the end mark execve expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

void write_errno(int fd, int code) {
  while (::write(fd, &code, sizeof code) < 0 && errno == EINTR) {
  }
}

// In the grandchild: only async-signal-safe calls from here to exec.
[[noreturn]] void exec_program(const char* path, char* const* argv, char* const* envp, int report_fd) {
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) {
    write_errno(report_fd, errno);
    ::_exit(127);
  }
  ::dup2(null_fd, STDIN_FILENO);
  ::dup2(null_fd, STDOUT_FILENO);
  ::dup2(null_fd, STDERR_FILENO);
  // If a standard descriptor was closed, open may have returned 0, 1 or 2, and closing it would
  // undo the redirection.
  if (null_fd > STDERR_FILENO) ::close(null_fd);

  // The program starts with a clean signal state, whatever this process blocked or ignored.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // The system does not allow the action of these two signals to be changed.
    if (signal_number != SIGKILL && signal_number != SIGSTOP) ::sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execve(path, argv, envp);
  write_errno(report_fd, errno);
  ::_exit(127);
}

}  // namespace

Result<void> spawn_detached(const LaunchCommand& command) {
  auto path = find_program(command.program);
  if (!path) return std::unexpected(system_error(path.error()));

  // Everything that allocates is built before the fork, because the child may not safely use the
  // heap.
  std::vector<std::string> arg_strings{command.program};
  arg_strings.insert(arg_strings.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_strings = environment_for(command);
  std::vector<char*> argv = pointers(arg_strings);
  std::vector<char*> envp = pointers(env_strings);

  // The grandchild reports a failed exec through this pipe; a successful
  // exec closes it (close-on-exec) without a word.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(system_error(errno));

  pid_t intermediate = ::fork();
  if (intermediate < 0) {
    // Saved first, since the close calls may overwrite errno.
    int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::unexpected(system_error(code));
  }
  if (intermediate == 0) {
    ::close(report[0]);
    ::setsid();
    // The second fork leaves the program orphaned once the intermediate exits, so this process
    // never has to reap it. It is also not the session leader, so it cannot acquire a controlling
    // terminal by opening one.
    pid_t program = ::fork();
    if (program < 0) {
      write_errno(report[1], errno);
      ::_exit(127);
    }
    if (program == 0) exec_program(path->c_str(), argv.data(), envp.data(), report[1]);
    ::_exit(0);
  }

  ::close(report[1]);
  // Reaps the intermediate child, which exits right after its fork, so this wait does not last as
  // long as the program.
  while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  // Blocks until an errno arrives or the last write end closes. The parent's own write end must be
  // closed before this, or end of file would never come.
  while ((got = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) return std::unexpected(system_error(code));
  return {};
}

}  // namespace veloro::plugins::opener
