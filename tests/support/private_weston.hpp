#pragma once
// A Wayland compositor of the test's own: a headless Weston drawing with
// pixman, on a socket in a private runtime directory.
//
// GNOME and KDE start Wayland sessions, where windows draw their own title
// bars and the compositor, not an X window manager, decides their size. Tests
// of that road start this Weston and run their scenario with its
// environment(); nothing else on the machine can connect to it by accident.
// Weston runs with --debug so that weston-screenshooter may take pictures.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario.hpp"

namespace veloro::test {

class PrivateWeston {
 public:
  PrivateWeston() {
    if (!installed()) {
      error_ = "weston is not installed (Debian package \"weston\", see scripts/packages.sh)";
      return;
    }
    char pattern[] = "/tmp/veloro-weston-XXXXXX";
    if (!::mkdtemp(pattern)) {
      error_ = "mkdtemp failed";
      return;
    }
    runtime_dir_ = pattern;
    ::chmod(runtime_dir_.c_str(), 0700);  // Wayland clients refuse a runtime directory others may read
    ready_ = start();
  }

  ~PrivateWeston() {
    stop();
    if (!runtime_dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(runtime_dir_, ignored);
    }
  }

  PrivateWeston(const PrivateWeston&) = delete;
  PrivateWeston& operator=(const PrivateWeston&) = delete;

  static bool installed() { return std::system("command -v weston >/dev/null 2>&1") == 0; }

  bool ready() const { return ready_; }
  // Why the compositor is not ready, with its log when it said anything.
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  static constexpr const char* socket_name() { return "veloro-wayland"; }

  // What a client needs to draw on this compositor, as "NAME=value" lines.
  std::vector<std::string> environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_dir_, std::string("WAYLAND_DISPLAY=") + socket_name(), "GDK_BACKEND=wayland"};
  }

  // Puts environment() into this process's environment, and removes DISPLAY
  // so that nothing falls back to X. For a forked child, before GTK starts.
  void enter() const {
    for (const auto& entry : environment()) {
      auto equals = entry.find('=');
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    ::unsetenv("DISPLAY");
  }

  std::string log() const {
    std::ifstream in(runtime_dir_ + "/weston.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  bool start() {
    std::string log_path = runtime_dir_ + "/weston.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      // The compositor does not outlive the test, even one that crashes.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("WAYLAND_SOCKET");
      ::unsetenv("DISPLAY");
      int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
      std::string socket = std::string("--socket=") + socket_name();
      ::execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman", socket.c_str(), "--idle-time=0",
               "--width=1920", "--height=1080", "--debug", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return fail("fork failed");
    // The socket's file appears when Weston binds it, a moment before it
    // listens: ready once a connection is accepted.
    std::string socket = runtime_dir_ + "/" + socket_name();
    bool ended = false;
    bool open = wait_for_condition(
        [&] {
          if (accepts(socket)) return true;
          ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
          return ended;
        },
        std::chrono::seconds(15));
    if (ended) {
      pid_ = -1;
      return fail("weston ended before opening its socket:\n" + log());
    }
    return open ? true : fail("weston's socket did not appear within 15 s:\n" + log());
  }

  static bool accepts(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Weston ends its own clients (its desktop shell) on the way out; one
    // that does not end within the bound is killed.
    bool ended = wait_for_condition([&] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; }, std::chrono::seconds(10));
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::string runtime_dir_, error_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace veloro::test
