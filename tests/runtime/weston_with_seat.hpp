#pragma once
// Weston with a seat a test can play: Weston's headless backend has none, so
// this one runs on a private Xvfb of its own. XTest moves and presses that X
// server's pointer, which is Weston's seat, and Weston hands its windows
// real wl_pointer events with the serials their move and resize requests
// must carry. Weston's output starts at the X screen's origin, so a point on
// the screen is the same point on the output. Include this header last: the
// X11 headers define short macro names.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "support/private_weston.hpp"
#include "support/scenario.hpp"
#include "private_display.hpp"

namespace veloro::test {

class WestonWithSeat {
 public:
  bool ready() const { return display_.ready() && weston_.ready(); }
  const std::string& error() const { return display_.ready() ? weston_.error() : display_.error(); }
  const PrivateWeston& weston() const { return weston_; }

  // In the scenario's child, before GTK starts: connects the hand to the X
  // server and puts Weston's pointer where the X pointer is, then gives the
  // compositor's environment to GTK (and takes X away from it). The child
  // ends with status 3 when Weston's window does not appear on the X screen.
  std::unique_ptr<FakeInput> enter() const {
    ::setenv("DISPLAY", display_.name().c_str(), 1);
    auto hand = std::make_unique<FakeInput>();
    if (!hand->connected() || !wait_for_output_window()) {
      std::fprintf(stderr, "Weston's window did not appear on %s\n", display_.name().c_str());
      std::_Exit(3);
    }
    // Weston's x11 backend takes the pointer's place from X only when the
    // pointer enters its window; after that it adds up the motions. Its
    // window appears under the pointer, which gives it no place yet, so the
    // hand leaves the window (to the strip of the screen right of it) and
    // comes back, parking away from where Weston places windows.
    hand->move(PrivateWeston::x11_output_width + 40, 512);
    hand->move(10, 1010);
    weston_.enter();
    return hand;
  }

  // Where the compositor shows the window titled `title`, once it does.
  std::optional<PrivateWeston::View> wait_for_view(const std::string& title) const {
    std::optional<PrivateWeston::View> view;
    wait_for_condition([&] { return (view = weston_.view_of(title)).has_value(); }, std::chrono::seconds(15));
    return view;
  }

 private:
  // Waits until Weston's window is shown on the X screen.
  bool wait_for_output_window() const {
    Display* x = XOpenDisplay(display_.name().c_str());
    if (!x) return false;
    bool shown = wait_for_condition([x] { return output_window_shown(x); }, std::chrono::seconds(15));
    XCloseDisplay(x);
    return shown;
  }

  static bool output_window_shown(Display* x) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
      XWindowAttributes attributes;
      shown = XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
              attributes.width == PrivateWeston::x11_output_width;
    }
    if (children) XFree(children);
    return shown;
  }

  PrivateDisplay display_;
  PrivateWeston weston_{display_.ready() ? display_.name() : ":none"};
};

// Whether the compositor has given `window` the pointer (GTK has had its
// enter event). On the main thread.
inline bool has_pointer(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
  return under && gdk_window_get_toplevel(under) == gtk_widget_get_window(GTK_WIDGET(window));
}

// Moves the pointer to (x, y) and waits for `arrived`. The compositor finds
// the window under the pointer when the pointer moves, and a window it has
// only just shown may not take the pointer yet; so the hand nudges the
// pointer by a pixel and back until `arrived` holds. Every other nudge
// leaves Weston's window and enters it again at (x, y): the x11 backend
// can miss the enter it had at start-up (its pointer then stays in the
// output's corner while the X pointer is elsewhere, seen in repeated runs),
// and only an enter gives it the pointer's place again.
inline bool point_at(FakeInput& hand, int x, int y, const std::function<bool()>& arrived) {
  hand.move(x, y);
  for (int nudge = 0; nudge < 20; ++nudge) {
    if (wait_for_condition(arrived, std::chrono::milliseconds(250))) return true;
    if (nudge % 2 == 0) {
      hand.move(PrivateWeston::x11_output_width + 40, y);
    } else {
      hand.move(x - 1, y);
    }
    hand.move(x, y);
  }
  return arrived();
}

// Glides the held pointer from (x, y) by (dx, dy) and waits for `done`. The
// compositor measures a drag from where the button went down, but starts it
// only when the window asks, a moment after the press (after a round trip
// through the page, for a drag region): motion before that was not the
// drag's. So the hand nudges the pointer by a pixel and back at the end
// until `done` holds.
inline bool drag_by(FakeInput& hand, int x, int y, int dx, int dy, const std::function<bool()>& done) {
  for (int step = 1; step <= 5; ++step) hand.move(x + dx * step / 5, y + dy * step / 5);
  for (int nudge = 0; nudge < 20; ++nudge) {
    if (wait_for_condition(done, std::chrono::milliseconds(500))) return true;
    hand.move(x + dx + 1, y + dy);
    hand.move(x + dx, y + dy);
  }
  return done();
}

}  // namespace veloro::test
