#pragma once
// Waits until a window's program has handled the input sent to it so far.
//
// Input made through XTest is queued by the X server in order with every
// other event for the program. After the input, the test changes a property
// of the program's window; GDK hands the program its events one at a time in
// the order they came, so once the window's "property-notify-event" for that
// change has run, every input event before it has been handled: a press has
// started its drag, a motion has set its cursor. The handler also waits for
// the X server to carry out the program's requests so far (a resize a press
// set off, say), so that what the server reports afterwards is current.
//
// Used inside run_scenario children, from the driver thread. Include this
// header last: the X11 headers define short macro names.
#include <atomic>
#include <memory>
#include <string>

#include "loop_driver.hpp"
#include "runtime/window/window_dispatcher.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace veloro::test {

class InputFence {
 public:
  explicit InputFence(const runtime::WindowDispatcher& window)
      : display_(XOpenDisplay(nullptr)), xid_(window.raw_window_handle().value_or(runtime::RawWindowHandle{}).xid) {
    (void)window.act([passed = passed_](runtime::NativeWindow& native) {
      GtkWidget* widget = GTK_WIDGET(native.gtk_window());
      gtk_widget_add_events(widget, GDK_PROPERTY_CHANGE_MASK);
      // The handler keeps its own reference to the count.
      g_signal_connect_data(widget, "property-notify-event", G_CALLBACK(on_property),
                            new std::shared_ptr<std::atomic<long>>(passed),
                            [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<std::atomic<long>>*>(data); },
                            GConnectFlags(0));
    });
    // The handler is in place before the first fence: the act is queued ahead of this read.
    (void)window.title();
  }
  ~InputFence() {
    if (display_) XCloseDisplay(display_);
  }
  InputFence(const InputFence&) = delete;
  InputFence& operator=(const InputFence&) = delete;

  // Returns once the program has handled everything sent to it before the call.
  bool pass() {
    if (!display_ || !xid_) return false;
    long number = ++sent_;
    XChangeProperty(display_, xid_, XInternAtom(display_, kAtom, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&number), 1);
    XSync(display_, False);
    if (wait_until([&] { return passed_->load() >= number; })) return true;
    say("input fence %ld not passed", number);  // shows in the scenario's output
    return false;
  }

 private:
  static constexpr const char* kAtom = "_VELORO_TEST_INPUT_FENCE";

  static gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer data) {
    if (event->atom != gdk_atom_intern_static_string(kAtom) || event->state != GDK_PROPERTY_NEW_VALUE) return FALSE;
    gdk_display_sync(gdk_window_get_display(event->window));
    ++**static_cast<std::shared_ptr<std::atomic<long>>*>(data);
    return FALSE;
  }

  Display* display_;
  unsigned long xid_;
  long sent_ = 0;
  std::shared_ptr<std::atomic<long>> passed_ = std::make_shared<std::atomic<long>>(0);
};

}  // namespace veloro::test
