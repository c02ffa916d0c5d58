#pragma once
// A Wayland compositor of the test's own: a headless Weston drawing with
// pixman, on a socket in a private runtime directory.
//
// GNOME and KDE start Wayland sessions, where windows draw their own title
// bars and the compositor, not an X window manager, decides their size. Tests
// of that road start this Weston and run their scenario with its
// environment(); nothing else on the machine can connect to it by accident.
// Weston runs with --debug so that weston-screenshooter may take pictures
// and weston-debug may read its scene graph.
//
// The headless backend has no seat: no pointer, no keyboard, so nothing a
// person does can be played to a window there. Tests of the pointer run
// Weston on an X display of their own instead (its x11 backend, one window
// at the X screen's origin): the pointer moved through XTest on that display
// is Weston's seat, and its output's coordinates are the X screen's.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario.hpp"

namespace veloro::test {

class PrivateWeston {
 public:
  // Headless, or on the X display `x_display` (":N") when one is given.
  explicit PrivateWeston(std::string x_display = {}) : x_display_(std::move(x_display)) {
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
  // The width of the output on an X display, whose window is at the X
  // screen's origin.
  static constexpr int x11_output_width = 1200;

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

  // Where Weston shows the top-level window titled `title`, in its output's
  // coordinates (the surface, the client's shadows included), from its own
  // scene graph; nothing while it shows no such window.
  struct View {
    int left, top, right, bottom;
  };
  std::optional<View> view_of(const std::string& title) const {
    std::string command = "XDG_RUNTIME_DIR='" + runtime_dir_ + "' WAYLAND_DISPLAY=" + socket_name() +
                          " weston-debug scene-graph 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string graph;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) graph.append(chunk, n);
    ::pclose(pipe);
    // "top-level window 'TITLE' ...", and on the next line "position: (x, y) -> (x2, y2)".
    auto at = graph.find("top-level window '" + title + "'");
    if (at == std::string::npos) return std::nullopt;
    at = graph.find("position: (", at);
    View view{};
    if (at == std::string::npos ||
        std::sscanf(graph.c_str() + at, "position: (%d, %d) -> (%d, %d)", &view.left, &view.top, &view.right,
                    &view.bottom) != 4) {
      return std::nullopt;
    }
    return view;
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
      if (x_display_.empty()) {
        ::unsetenv("DISPLAY");
      } else {
        ::setenv("DISPLAY", x_display_.c_str(), 1);
      }
      int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
      std::string socket = std::string("--socket=") + socket_name();
      const char* backend = x_display_.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so";
      // On X: the output as high as the private display's screen and a
      // little narrower (x11_output_width), so that the pointer can leave
      // Weston's window.
      std::string width = "--width=" + std::to_string(x_display_.empty() ? 1920 : x11_output_width);
      const char* height = x_display_.empty() ? "--height=1080" : "--height=1024";
      ::execlp("weston", "weston", backend, "--use-pixman", socket.c_str(), "--idle-time=0", width.c_str(), height, "--debug",
               static_cast<char*>(nullptr));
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

  std::string x_display_, runtime_dir_, error_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace veloro::test
