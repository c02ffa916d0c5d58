/*
 * Looks at other programs' windows over an X connection of its own, and sends messages to ask a
 * program or the window manager to act. The waiting methods share one pattern: select events,
 * look, sleep in poll() on the connection until something is reported, then look again. State is
 * read afresh from the server on each look rather than kept here. The windows belong to other
 * processes and can vanish between two calls, so requests on them run under IgnoredErrors. Without
 * a display, the queries give empty or zero results.
 */
#include "support/x11_client.hpp"

#include <poll.h>

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace veloro::test {

namespace {
// The header keeps the connection as void* so that its users need no Xlib headers; this turns it
// back.
Display* dpy(void* d) { return static_cast<Display*>(d); }

int ignore_error(Display*, XErrorEvent*) { return 0; }

// While alive, X errors are ignored instead of ending the process (Xlib's
// default): a window of a test running alongside may be destroyed between
// listing it and reading it. The previous handler is back afterwards, once
// every reply to the calls made meanwhile has come in.
class IgnoredErrors {
 public:
  explicit IgnoredErrors(Display* display) : display_(display), previous_(XSetErrorHandler(ignore_error)) {}
  ~IgnoredErrors() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  IgnoredErrors(const IgnoredErrors&) = delete;
  IgnoredErrors& operator=(const IgnoredErrors&) = delete;

 private:
  Display* display_;
  // The error handler belongs to the whole process, not to display_, so overlapping instances must
  // end in the reverse order of their creation.
  int (*previous_)(Display*, XErrorEvent*);
};

// Prefers the UTF-8 _NET_WM_NAME and falls back to XFetchName only when no property data came
// back. The length 1024 counts 32-bit units, so up to 4096 bytes of title are read.
std::string window_title(Display* display, Window window) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}
long window_pid(Display* display, Window window) {
  Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib returns format-32 items as C longs, which take 8 bytes each on 64-bit Linux, so the
    // data is read as long and not as a 32-bit integer.
    if (count == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}
}  // namespace

X11Client::X11Client() { display_ = XOpenDisplay(nullptr); }
X11Client::~X11Client() {
  if (display_) XCloseDisplay(dpy(display_));
}

std::vector<X11Window> X11Client::top_level_windows() {
  std::vector<X11Window> result;
  if (!display_) return result;
  Display* display = dpy(display_);
  IgnoredErrors ignored(display);
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return result;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // The window may have been destroyed since XQueryTree listed it; it is then left out.
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    X11Window window;
    window.id = children[i];
    window.title = window_title(display, children[i]);
    if (window.title.empty()) continue;
    // Unmapped windows with a title stay in the list with this flag false; both find() overloads
    // skip them.
    window.viewable = attributes.map_state == IsViewable;
    window.pid = window_pid(display, children[i]);
    Window child;
    // Translates the window's inner origin (0, 0) to root coordinates, so the position does not
    // include the window's border as attributes.x and attributes.y would.
    XTranslateCoordinates(display, children[i], root, 0, 0, &window.x, &window.y, &child);
    window.width = static_cast<unsigned>(attributes.width);
    window.height = static_cast<unsigned>(attributes.height);
    XSizeHints hints;
    long supplied = 0;
    // The minimum size fields mean something only when PMinSize is set; otherwise the zeros from
    // X11Window stay.
    if (XGetWMNormalHints(display, children[i], &hints, &supplied) && (hints.flags & PMinSize)) {
      window.min_width = hints.min_width;
      window.min_height = hints.min_height;
    }
    result.push_back(window);
  }
  if (children) XFree(children);
  return result;
}

std::optional<X11Window> X11Client::find(const std::string& title) {
  for (auto& window : top_level_windows()) {
    if (window.title == title && window.viewable) return window;
  }
  return std::nullopt;
}

std::optional<X11Window> X11Client::wait_for(const std::string& title, long pid, std::chrono::milliseconds timeout) {
  if (!display_) return std::nullopt;
  Display* display = dpy(display_);
  Window root = DefaultRootWindow(display);
  // Selected before the first look, so nothing that happens after it is missed.
  XSelectInput(display, root, SubstructureNotifyMask);
  // XSelectInput is only buffered by Xlib. The round trip makes the server apply the selection
  // before find() reads the windows.
  XSync(display, False);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto window = find(title, pid)) return window;
    // Wait for the next report, then look again; titles set after the map
    // arrive as property changes of the new window.
    while (!XPending(display)) {
      // XPending has just flushed the output and found Xlib's own queue empty, so sleeping on the
      // socket cannot miss an event that was already read from it. The time left is worked out
      // anew on each pass, so unrelated wake-ups do not extend the timeout.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return find(title, pid);
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    XEvent event;
    XNextEvent(display, &event);
    // Title changes are reported only for windows selected one by one, so each new window is
    // selected here. The guard's XSync puts that in force before the next find(), which also
    // catches a title set in the meantime.
    if (event.type == CreateNotify) {
      IgnoredErrors ignored(display);
      XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
    }
  }
}

std::optional<X11Window> X11Client::find(const std::string& title, long pid) {
  for (auto& window : top_level_windows()) {
    if (window.title == title && window.viewable && window.pid == pid) return window;
  }
  return std::nullopt;
}

void X11Client::request_close(unsigned long window) {
  Display* display = dpy(display_);
  IgnoredErrors ignored(display);  // the window may be gone already
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events that client selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

std::string X11Client::title(unsigned long window) {
  if (!display_) return "";
  IgnoredErrors ignored(dpy(display_));
  return window_title(dpy(display_), window);
}

// Checks holds() at the start, after each batch of events and once more at the deadline. The
// predicate has to read the server's state itself, as it is not told what changed.
template <class Condition>
bool X11Client::wait_for_property(unsigned long window, Condition holds, std::chrono::milliseconds timeout) {
  if (!display_) return false;
  Display* display = dpy(display_);
  {
    // The block ends with the guard's XSync, so the selection is in force before holds() first
    // runs, and an error from a destroyed window is swallowed.
    IgnoredErrors ignored(display);
    // Selected before the first look, so that no change after it is missed.
    XSelectInput(display, window, PropertyChangeMask);
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    while (!XPending(display)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return holds();
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    // Events serve only as wake-ups here: the whole queue is dropped and one fresh check covers
    // all the changes in it.
    XEvent event;
    while (XPending(display)) XNextEvent(display, &event);
  }
  return true;
}

bool X11Client::wait_for_title(unsigned long window, const std::string& wanted, std::chrono::milliseconds timeout) {
  return wait_for_property(window, [&] { return title(window) == wanted; }, timeout);
}

bool X11Client::wait_until_shown(unsigned long window, std::chrono::milliseconds timeout) {
  if (!display_) return false;
  Display* display = dpy(display_);
  Atom wm_state = XInternAtom(display, "WM_STATE", False);
  auto shown = [&] {
    IgnoredErrors ignored(display);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool normal = false;
    // WM_STATE is both the property's name and its type, hence the same atom twice. The first of
    // its items is the state compared below.
    if (XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      normal = count >= 1 && format == 32 && *reinterpret_cast<long*>(data) == NormalState;
      XFree(data);
    }
    return normal;
  };
  return wait_for_property(window, shown, timeout);
}

// Reads at most 64 atoms. A window without the property, or one already destroyed, gives an empty
// list.
std::vector<std::string> X11Client::wm_state(unsigned long window) {
  std::vector<std::string> names;
  if (!display_) return names;
  Display* display = dpy(display_);
  IgnoredErrors ignored(display);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      if (name) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  return names;
}

// Reads from the root window, which outlives the clients' windows, so no errors need to be ignored
// here.
unsigned long X11Client::active_window() {
  if (!display_) return 0;
  Display* display = dpy(display_);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long active = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                         False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (count == 1 && format == 32) active = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return active;
}

bool X11Client::window_manager_fence(unsigned long window, std::chrono::milliseconds timeout) {
  if (!display_) return false;
  Display* display = dpy(display_);
  const std::string skip_pager = "_NET_WM_STATE_SKIP_PAGER";
  auto has_skip_pager = [&] {
    auto names = wm_state(window);
    return std::find(names.begin(), names.end(), skip_pager) != names.end();
  };
  auto ask = [&](bool add) {
    IgnoredErrors ignored(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, skip_pager.c_str(), False));
    event.xclient.data.l[3] = 1;  // from an application
    // State requests go to the root window with the substructure masks, because the window manager
    // listens there; it, not this client, then changes the property.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
  };
  bool had = has_skip_pager();
  // Asks for the opposite of the present state, since a request that changes nothing would give no
  // change to wait for. With had false: add, wait until the name is listed, remove, wait until it
  // is gone. The window ends in the state it started in.
  ask(!had);
  if (!wait_for_property(window, [&] { return has_skip_pager() != had; }, timeout)) return false;
  ask(had);
  return wait_for_property(window, [&] { return has_skip_pager() == had; }, timeout);
}

int X11Client::screen_width() const { return display_ ? DisplayWidth(dpy(display_), DefaultScreen(dpy(display_))) : 0; }
int X11Client::screen_height() const {
  return display_ ? DisplayHeight(dpy(display_), DefaultScreen(dpy(display_))) : 0;
}

}  // namespace veloro::test
