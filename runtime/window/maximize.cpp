#include "runtime/window/maximize.hpp"

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

struct MaximizeSteps {
  glib::GObjectPtr<GtkWindow> window;  // kept alive until the last step
  int priority;
  std::optional<bool> restore_resizable;
  int next = 0;
};

void schedule(MaximizeSteps* steps);

gboolean run_step(gpointer data) {
  auto* steps = static_cast<MaximizeSteps*>(data);
  GtkWindow* window = steps->window.get();
  switch (steps->next++) {
    case 0:
      if (!steps->restore_resizable) steps->restore_resizable = gtk_window_get_resizable(window);
      gtk_window_set_resizable(window, TRUE);
      break;
    case 1:
      gtk_window_maximize(window);
      break;
    default:
      gtk_window_set_resizable(window, *steps->restore_resizable);
      delete steps;
      return G_SOURCE_REMOVE;
  }
  schedule(steps);
  return G_SOURCE_REMOVE;
}

void schedule(MaximizeSteps* steps) { g_idle_add_full(steps->priority, run_step, steps, nullptr); }

}  // namespace

void maximize_in_steps(GtkWindow* window, int priority, std::optional<bool> restore_resizable) {
  schedule(new MaximizeSteps{glib::GObjectPtr<GtkWindow>::retain(window), priority, restore_resizable});
}

}  // namespace veloro::runtime
