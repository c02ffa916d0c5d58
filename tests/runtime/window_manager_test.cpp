// Window states that only a window manager carries out: maximize, minimize
// and focus. Each case runs on a private Xvfb with metacity (Debian package
// "metacity"). A window manager's policy decides some of these: openbox, for
// one, unmaximizes any window whose size hints forbid resizing, so a window
// there cannot be maximized and fixed-size at once.
#include <gtest/gtest.h>

#include "loop_driver.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"
// Last: the X11 headers define short macro names.
#include "display_scenario.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<PrivateDisplay>(std::vector<std::string>{"metacity", "--sm-disable", "--no-composite"});
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  std::vector<std::string> run(LoopScript script) {
    auto result = run_loop_on(*display_, std::move(script));
    std::fprintf(stderr, "%s", result.err.c_str());
    auto out = lines(result.out);
    std::erase_if(out, [](const std::string& line) { return line.rfind("loop returned", 0) == 0; });
    return out;
  }

  std::unique_ptr<PrivateDisplay> display_;
};

const char* yes(bool value) { return value ? "yes" : "no"; }

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

unsigned long xid_of(const WindowDispatcher& window) { return window.raw_window_handle().value_or(RawWindowHandle{}).xid; }

// Waits until the window manager has dealt with all the window's requests so
// far: a title queued behind them reaches the X server, then the window
// manager answers a request of the test's own sent after that. Whatever it
// decides about the window (unmaximize it, bring it back, focus it) is then
// in its _NET_WM_STATE and _NET_ACTIVE_WINDOW.
bool window_manager_caught_up(const WindowDispatcher& window, X11Client& x11) {
  static int counter = 0;
  std::string marker = "caught-up-" + std::to_string(counter++);
  unsigned long xid = xid_of(window);
  auto previous = window.title();
  if (!xid || !previous || !window.set_title(marker)) return false;
  bool fenced = x11.wait_for_title(xid, marker, 5s) && x11.window_manager_fence(xid, 5s);
  (void)window.set_title(*previous);
  return x11.wait_for_title(xid, *previous, 5s) && fenced;
}

bool maximized_for_the_window_manager(X11Client& x11, unsigned long xid) {
  auto state = x11.wm_state(xid);
  return has(state, "_NET_WM_STATE_MAXIMIZED_VERT") && has(state, "_NET_WM_STATE_MAXIMIZED_HORZ");
}

TEST_F(WindowManagerTest, CreatedMaximizedAndNotResizableEndsMaximizedAndNotResizable) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(
        PendingWindow{"fixed", {.title = "fixed", .resizable = false, .maximized = true}, {}}));
    say("maximized: %s", yes(wait_until([&] { return window.is_maximized().value_or(false); })));
    say("resizable: %s", yes(!wait_until([&] { return !window.is_resizable().value_or(true); })));
    // The window manager has seen the window become fixed-size, and kept it maximized (or not).
    X11Client x11;
    say("window manager caught up: %s", yes(window_manager_caught_up(window, x11)));
    say("window manager keeps it maximized: %s", yes(maximized_for_the_window_manager(x11, xid_of(window))));
    auto size = window.inner_size().value_or(PhysicalSize{});
    say("still maximized: %s, larger than the default: %s", yes(window.is_maximized().value_or(false)),
        yes(size.width > 800 && size.height > 600));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"maximized: yes", "resizable: no", "window manager caught up: yes",
                                           "window manager keeps it maximized: yes",
                                           "still maximized: yes, larger than the default: yes"}));
}

TEST_F(WindowManagerTest, MaximizeRequestOnAFixedSizeWindowKeepsItFixed) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"fixed", {.title = "fixed", .resizable = false}, {}}));
    wait_until([&] { return window.is_focused().value_or(false); });
    (void)window.maximize();
    say("maximized: %s", yes(wait_until([&] { return window.is_maximized().value_or(false); }, 10s)));
    say("resizable: %s", yes(!wait_until([&] { return !window.is_resizable().value_or(true); })));
    X11Client x11;
    say("window manager caught up: %s", yes(window_manager_caught_up(window, x11)));
    say("window manager keeps it maximized: %s", yes(maximized_for_the_window_manager(x11, xid_of(window))));
    say("still maximized: %s", yes(window.is_maximized().value_or(false)));
    (void)window.unmaximize();
    say("unmaximized: %s", yes(wait_until([&] { return !window.is_maximized().value_or(true); })));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"maximized: yes", "resizable: no", "window manager caught up: yes",
                                           "window manager keeps it maximized: yes", "still maximized: yes",
                                           "unmaximized: yes"}));
}

TEST_F(WindowManagerTest, SetFocusOnAMinimizedWindowDoesNothing) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"small", {.title = "small"}, {}}));
    wait_until([&] { return window.is_focused().value_or(false); });
    (void)window.minimize();
    say("minimized: %s", yes(wait_until([&] { return window.is_minimized().value_or(false); })));
    (void)window.set_focus();
    // A present that got through would have reached the window manager before its answer.
    X11Client x11;
    say("window manager caught up: %s", yes(window_manager_caught_up(window, x11)));
    say("window manager keeps it hidden: %s, and not active: %s",
        yes(has(x11.wm_state(xid_of(window)), "_NET_WM_STATE_HIDDEN")), yes(x11.active_window() != xid_of(window)));
    say("after set_focus minimized: %s focused: %s", yes(window.is_minimized().value_or(false)),
        yes(window.is_focused().value_or(true)));
    // The control: presenting the window directly, as set_focus would without
    // its guard, does bring it back, so the window manager was listening.
    (void)window.act([](NativeWindow& w) { gtk_window_present_with_time(w.gtk_window(), 0); });
    say("presented directly restores it: %s",
        yes(wait_until([&] { return !window.is_minimized().value_or(true); })));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"minimized: yes", "window manager caught up: yes",
                                           "window manager keeps it hidden: yes, and not active: yes",
                                           "after set_focus minimized: yes focused: no",
                                           "presented directly restores it: yes"}));
}

// Whether the window manager lists `state` in the window's _NET_WM_STATE.
bool has_wm_state(unsigned long xid, const char* state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Atom wanted = XInternAtom(display, state, False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, xid, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
    XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

TEST_F(WindowManagerTest, AlwaysOnTopReachesTheWindowManager) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"top", {.title = "top"}, {}}));
    wait_until([&] { return window.is_focused().value_or(false); });
    unsigned long xid = window.raw_window_handle().value_or(RawWindowHandle{}).xid;
    (void)window.set_always_on_top(true);
    // The requested state answers at once (GDK does not report it for shown windows).
    say("reported: %s", yes(window.is_always_on_top().value_or(false)));
    say("applied: %s", yes(wait_until([&] { return has_wm_state(xid, "_NET_WM_STATE_ABOVE"); })));
    (void)window.set_always_on_bottom(true);
    say("below: reported on top %s", yes(window.is_always_on_top().value_or(true)));
    say("below: applied %s, above removed %s",
        yes(wait_until([&] { return has_wm_state(xid, "_NET_WM_STATE_BELOW"); })),
        yes(wait_until([&] { return !has_wm_state(xid, "_NET_WM_STATE_ABOVE"); })));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"reported: yes", "applied: yes", "below: reported on top no",
                                           "below: applied yes, above removed yes"}));
}

TEST_F(WindowManagerTest, FocusFollowsTheWindowManagerAndIsReported) {
  std::atomic<int> focus_events{0};
  auto out = run({.driver = [&](RuntimeHandle& handle) {
                    auto first = handle.window(*handle.create_window(PendingWindow{"first", {.title = "first"}, {}}));
                    say("first focused: %s", yes(wait_until([&] { return first.is_focused().value_or(false); })));
                    // Shown without taking focus from the first window.
                    auto second = handle.window(*handle.create_window(
                        PendingWindow{"second", {.title = "second", .focused = false}, {}}));
                    settle(second);
                    // Mapped, and the window manager has made up its mind about the focus.
                    X11Client x11;
                    bool shown = x11.wait_until_shown(xid_of(second), 5s);
                    say("second shown: %s, window manager caught up: %s", yes(shown),
                        yes(window_manager_caught_up(second, x11)));
                    say("window manager keeps the first active: %s", yes(x11.active_window() == xid_of(first)));
                    say("second not focused at first: %s, first kept it: %s", yes(!second.is_focused().value_or(true)),
                        yes(first.is_focused().value_or(false)));
                    // ... but it can be focused afterwards.
                    (void)second.set_focus();
                    say("second focused on request: %s",
                        yes(wait_until([&] { return second.is_focused().value_or(false); })));
                    say("focus events seen: %s", yes(wait_until([&] { return focus_events.load() >= 2; })));
                    (void)handle.request_exit(0);
                  },
                  .on_event = [&](RuntimeHandle&, const RunEvent& event) {
                    auto* window = std::get_if<run_event::Window>(&event);
                    if (window && std::holds_alternative<window_event::Focused>(window->event)) ++focus_events;
                  }});
  EXPECT_EQ(out, (std::vector<std::string>{"first focused: yes", "second shown: yes, window manager caught up: yes",
                                           "window manager keeps the first active: yes",
                                           "second not focused at first: yes, first kept it: yes",
                                           "second focused on request: yes", "focus events seen: yes"}));
}

}  // namespace
}  // namespace veloro::test
