#pragma once
// A small X11 client for looking at a program's windows from outside, the
// way a window manager or a user would: list top-level windows, read their
// titles and geometry, and ask one to close (WM_DELETE_WINDOW).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace veloro::test {

struct X11Window {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  int min_width = 0, min_height = 0;  // from WM_NORMAL_HINTS, 0 when absent
  bool viewable = false;
  long pid = 0;  // _NET_WM_PID, 0 when absent
};

class X11Client {
 public:
  X11Client();  // opens $DISPLAY
  ~X11Client();
  bool connected() const { return display_ != nullptr; }

  // Viewable top-level windows (children of the root with a title), in stacking order.
  std::vector<X11Window> top_level_windows();
  std::optional<X11Window> find(const std::string& title);
  // The same, for a window of process `pid` only: tests running alongside
  // may show windows with the same title.
  std::optional<X11Window> find(const std::string& title, long pid);
  // Waits for `find(title, pid)` to succeed, woken by the X server's reports
  // of windows created, mapped and retitled, for at most `timeout`.
  std::optional<X11Window> wait_for(const std::string& title, long pid, std::chrono::milliseconds timeout);
  // Sends the WM_DELETE_WINDOW client message, as a window manager's close button does.
  void request_close(unsigned long window);
  // The window's title as the X server holds it now.
  std::string title(unsigned long window);
  // Waits until the X server holds `title` for the window: the program's
  // requests made before it set that title have then been carried out.
  bool wait_for_title(unsigned long window, const std::string& title, std::chrono::milliseconds timeout);
  // Waits until the window manager has shown the window: its WM_STATE says NormalState.
  bool wait_until_shown(unsigned long window, std::chrono::milliseconds timeout);
  // The names in the window's _NET_WM_STATE ("_NET_WM_STATE_HIDDEN", ...).
  std::vector<std::string> wm_state(unsigned long window);
  // The window the window manager names active (_NET_ACTIVE_WINDOW), 0 for none.
  unsigned long active_window();
  // Waits until the window manager has handled every report the X server had
  // for it before this call: it is asked to turn the window's "skip pager"
  // state on and then off again (which GTK does not watch), and each change
  // is awaited. The window manager writes _NET_WM_STATE whole, from its own
  // flags, on each change, so afterwards that property is current as well.
  bool window_manager_fence(unsigned long window, std::chrono::milliseconds timeout);
  int screen_width() const;
  int screen_height() const;

 private:
  // Waits until `holds` is true, woken by the window's property changes.
  template <class Condition>
  bool wait_for_property(unsigned long window, Condition holds, std::chrono::milliseconds timeout);

  void* display_ = nullptr;
};

}  // namespace veloro::test
