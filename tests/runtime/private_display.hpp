#pragma once
// An X server of the test's own, optionally with a window manager.
//
// Maximize, minimize and focus are window-manager business: on a bare Xvfb
// nobody acts on those requests. Tests that need them, or that move the
// pointer, start a private Xvfb (with a window manager when they need one)
// so that nothing else running on the shared display can disturb them, nor
// be disturbed. Include this header last: the
// X11 headers define short macro names.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace veloro::test {

class PrivateDisplay {
 public:
  // Starts Xvfb with one 1280 x 1024 screen, and the window manager
  // command on it when one is given.
  explicit PrivateDisplay(std::vector<std::string> window_manager = {}) {
    if (!start_xvfb()) return;
    if (!window_manager.empty() && !start_window_manager(window_manager)) return;
    ready_ = true;
  }

  ~PrivateDisplay() {
    stop(wm_);
    stop(xvfb_);
  }

  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  static bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  bool start_xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return fail("pipe failed");
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      std::string fd = std::to_string(fds[1]);
      // -noreset: the server would otherwise reset whenever its last client
      // leaves, and refuse a client that connects during the reset.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return fail("Xvfb did not start");
    name_ = ":" + number;
    return true;
  }

  bool start_window_manager(const std::vector<std::string>& command) {
    if (!installed(command[0])) return fail(command[0] + " is not installed (Debian package \"" + command[0] + "\")");
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    wm_ = ::fork();
    if (wm_ == 0) {
      ::setenv("DISPLAY", name_.c_str(), 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    // Ready once it has announced itself on the root window.
    Display* display = XOpenDisplay(name_.c_str());
    if (!display) return fail("cannot open " + name_);
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // The window manager announces itself by this root property; no event
    // says when, so it is read until it is there.
    bool announced = wait_for_condition(
        [&] {
          Atom type;
          int format;
          unsigned long count = 0, after = 0;
          unsigned char* data = nullptr;
          bool there = false;
          if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                 &count, &after, &data) == Success &&
              data) {
            there = count == 1;
            XFree(data);
          }
          return there;
        },
        std::chrono::seconds(5));
    XCloseDisplay(display);
    return announced || fail(command[0] + " did not start");
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  static void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  pid_t xvfb_ = -1, wm_ = -1;
  std::string name_, error_;
  bool ready_ = false;
};

// Moves the pointer and presses or releases buttons, as a user would.
class FakeInput {
 public:
  FakeInput() : display_(XOpenDisplay(nullptr)) {}
  ~FakeInput() {
    if (display_) XCloseDisplay(display_);
  }
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;

  bool connected() const { return display_ != nullptr; }
  void move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
  }
  // Moves, then pauses briefly as a hand would between two motions.
  void glide_to(int x, int y) {
    move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void button(unsigned button, bool press) {
    XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

}  // namespace veloro::test
