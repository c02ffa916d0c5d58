#include "runtime/window/maximize.hpp"

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/signal_connection.hpp"
#include "runtime/glib/timeout_source.hpp"

namespace veloro::runtime {

namespace {

// How long the last step waits for the window manager to report the window
// maximized before it restores the resizable flag anyway.
constexpr std::chrono::milliseconds kMaximizedWait{1000};

struct MaximizeSteps {
  glib::GObjectPtr<GtkWindow> window;  // kept alive until the last step
  int priority;
  std::optional<bool> restore_resizable;
  int next = 0;
  // Both end with the steps: the last step deletes them.
  glib::SignalConnection state_handler;
  glib::TimeoutSource wait;
};

void schedule(MaximizeSteps* steps);

bool is_maximized(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED);
}

// The last step: the window keeps the resizable flag it was meant to have.
void restore(MaximizeSteps* steps) {
  gtk_window_set_resizable(steps->window.get(), *steps->restore_resizable);
  delete steps;  // disconnects the state handler and removes the wait
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) restore(static_cast<MaximizeSteps*>(data));
  return FALSE;
}

// Restores once the window is maximized: restoring a fixed size before the
// window manager has acted makes it refuse or undo the maximize. Shown
// windows learn it from the window manager; for windows not shown yet GDK
// records the state at once.
void restore_when_maximized(MaximizeSteps* steps) {
  GtkWindow* window = steps->window.get();
  if (is_maximized(window)) {
    schedule(steps);
    return;
  }
  steps->state_handler = glib::connect(
      window, "window-state-event",
      G_CALLBACK((glib::guarded_callback<"maximize window-state-event", &on_state>)), steps);
  steps->wait.start(kMaximizedWait, [steps] { restore(steps); });
}

gboolean run_step(gpointer data) {
  auto* steps = static_cast<MaximizeSteps*>(data);
  GtkWindow* window = steps->window.get();
  switch (steps->next++) {
    case 0:
      if (!steps->restore_resizable) steps->restore_resizable = gtk_window_get_resizable(window);
      gtk_window_set_resizable(window, TRUE);
      // Hand the new size hints to the window manager now: GTK would send
      // them with its next frame, after the maximize request of the next
      // step, and a window manager refuses to maximize a fixed-size window.
      gtk_container_check_resize(GTK_CONTAINER(window));
      schedule(steps);
      break;
    case 1:
      gtk_window_maximize(window);
      restore_when_maximized(steps);
      break;
    default:
      restore(steps);
      break;
  }
  return G_SOURCE_REMOVE;
}

void schedule(MaximizeSteps* steps) { g_idle_add_full(steps->priority, glib::guarded_callback<"maximize step", &run_step>, steps, nullptr); }

}  // namespace

void maximize_in_steps(GtkWindow* window, int priority, std::optional<bool> restore_resizable) {
  schedule(new MaximizeSteps{glib::GObjectPtr<GtkWindow>::retain(window), priority, restore_resizable});
}

}  // namespace veloro::runtime
